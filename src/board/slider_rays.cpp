// Slider attacks by walking rays: fills the lookup tables and drives the magic-number search.
#include "board/attacks.h"

const int BishopDirections[4][2] = {{-1, -1}, {-1, +1}, {+1, -1}, {+1, +1}};
const int RookDirections[4][2] = {{-1, 0}, {0, -1}, {0, +1}, {+1, 0}};

Bitboard slidingAttacksSlow(int sq, Bitboard blockers, const int directions[4][2]) {
    Bitboard result = 0;
    for (int d = 0; d < 4; d++) {
        int r = rankOf(sq) + directions[d][0], f = fileOf(sq) + directions[d][1];
        for (; onBoard(r, f); r += directions[d][0], f += directions[d][1]) {
            result |= squareBit(square(r, f));
            // The blocker's own square is already in the result, whatever its colour, so captures
            // are included.
            if (testBit(blockers, square(r, f))) break;
        }
    }
    return result;
}

Bitboard relevantOccupancyMask(int sq, const int directions[4][2]) {
    // A piece on the last square of a ray cannot shorten it, so edges are left out, except along
    // the slider's own edge: a rook on a1 keeps b1 to g1 and a2 to a7.
    Bitboard edges = ((Ranks[0] | Ranks[7]) & ~Ranks[rankOf(sq)]) |
                     ((Files[0] | Files[7]) & ~Files[fileOf(sq)]);
    return slidingAttacksSlow(sq, 0, directions) & ~edges;
}

