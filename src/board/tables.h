// Start-up filling of the board subsystem's tables.
#pragma once

// Attack tables, DistanceBetween, KingPawnFileDistance, BitsBetweenMasks, the evaluation masks and
// the piece-square table, in the start-up order.
void initBoardTables();
