// Placeholder until the tablebase prober exists: no table is ever registered.
#include "tablebases/tablebases.h"

int TB_LARGEST = 0;

void init_tb(const char*) {}

int probeWDLForSearch(const Board&, int* success) {
    *success = 0;
    return 0;
}

bool chooseTablebaseMove(const Board&, Move*, Move*) { return false; }
