/*
 * Runs the table builders in dependency order: initBitsBetweenMasks and initEvalMasks read the
 * attack tables.
 */
#include "board/tables.h"

#include "board/attacks.h"
#include "board/masks.h"
#include "board/psqt.h"

void initBoardTables() {
    initAttackTables();
    initDistanceBetween();
    initKingPawnFileDistance();
    initBitsBetweenMasks();
    initEvalMasks();
    buildPieceSquareTable();
}
