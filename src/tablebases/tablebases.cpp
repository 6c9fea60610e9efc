#include "tablebases/tablebases.h"

int TB_LARGEST = 0;
