// Standard input on Windows: binary mode, so that a byte 0x1A is a byte and not the end of input.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "platform/standard_input.h"

void prepareStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }
#endif
