/*
 * Fills the shared key tables from one seeded generator in a single fixed sequence, so the order
 * of the draws is part of the result: adding or moving one changes the keys drawn after it.
 */
#include "board/zobrist.h"

#include "board/piece.h"
#include "board/xorshift.h"

uint64_t ZobristKeys[32][64];
uint64_t ZobristEnpassKeys[8];
uint64_t ZobristCastleKeys[64];
uint64_t ZobristTurnKey;

void initZobrist() {
    XorShiftRandom random{1070372};
    for (int type = PAWN; type <= KING; type++)
        for (int sq = 0; sq < 64; sq++) {
            ZobristKeys[makePiece(type, 0)][sq] = random.next();
            ZobristKeys[makePiece(type, 1)][sq] = random.next();
        }
    for (int f = 0; f < 8; f++) ZobristEnpassKeys[f] = random.next();
    for (int sq = 0; sq < 64; sq++) ZobristCastleKeys[sq] = random.next();
    ZobristTurnKey = random.next();
}
