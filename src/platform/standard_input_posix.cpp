// Standard input on POSIX systems: already a plain byte stream.
#if !defined(_WIN32)
#include "platform/standard_input.h"

void prepareStandardInput() {}
#endif
