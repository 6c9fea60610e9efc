#include "board/zobrist.h"

#include "board/piece.h"

uint64_t ZobristKeys[32][64];
uint64_t ZobristEnpassKeys[8];
uint64_t ZobristCastleKeys[64];
uint64_t ZobristTurnKey;

namespace {

uint64_t zobristState;

uint64_t drawKey() {
    zobristState ^= zobristState >> 12;
    zobristState ^= zobristState << 25;
    zobristState ^= zobristState >> 27;
    return zobristState * 2685821657736338717ull;
}

}  // namespace

void initZobrist() {
    zobristState = 1070372;
    for (int type = PAWN; type <= KING; type++)
        for (int sq = 0; sq < 64; sq++) {
            ZobristKeys[makePiece(type, 0)][sq] = drawKey();
            ZobristKeys[makePiece(type, 1)][sq] = drawKey();
        }
    for (int f = 0; f < 8; f++) ZobristEnpassKeys[f] = drawKey();
    for (int sq = 0; sq < 64; sq++) ZobristCastleKeys[sq] = drawKey();
    ZobristTurnKey = drawKey();
}
