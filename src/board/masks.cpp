#include "board/masks.h"

void initKingPawnFileDistance() {}
void initEvalMasks() {}
