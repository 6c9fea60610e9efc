// Placeholder until processor binding exists: threads stay unbound.
#include "platform/affinity.h"

void bindSearchThread(int) {}
