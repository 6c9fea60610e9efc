/*
 * Precomputes the masks that describe pawn structure and king surroundings, so that using them
 * later costs one array read. The builders feed each other: rank masks go into the file and
 * passed-pawn masks, adjacent files into the passed-pawn masks, and those into the outpost masks.
 * initEvalMasks runs them in that order and needs the king and pawn attack tables filled first.
 * initKingPawnFileDistance depends on none of this.
 */
#include "board/masks.h"

#include "board/attacks.h"

Bitboard ForwardRanksMasks[2][8];
Bitboard ForwardFileMasks[2][64];
Bitboard AdjacentFilesMasks[8];
Bitboard PassedPawnMasks[2][64];
Bitboard OutpostSquareMasks[2][64];
Bitboard OutpostRanksMasks[2];
Bitboard PawnConnectedMasks[2][64];
Bitboard KingAreaMasks[2][64];
int KingPawnFileDistance[8][256];

void initKingPawnFileDistance() {
    for (int f = 0; f < 8; f++) {
        KingPawnFileDistance[f][0] = 0;
        for (int m = 1; m < 256; m++) {
            // Nearest pawn file at or left of f, and at or right of f; 7 when that side has none.
            const Bitboard atOrLeft = static_cast<Bitboard>(m) & ((2ull << f) - 1);
            // For f = 4 and pawns on files 0 and 6 (m = 65), the left part is 1, distance 4, and
            // the right part is 4, distance 2, so 2 is stored. The zero tests below are needed
            // because msb and lsb are undefined for 0.
            const Bitboard atOrRight = static_cast<Bitboard>(m) >> f;
            const int left = atOrLeft ? f - msb(atOrLeft) : 7;
            const int right = atOrRight ? lsb(atOrRight) : 7;
            KingPawnFileDistance[f][m] = left < right ? left : right;
        }
    }
}

static void initKingAreaMasks() {
    for (int sq = 0; sq < 64; sq++) {
        for (int colour = WHITE; colour <= BLACK; colour++) {
            // Shifting by 8 moves the king's ring one rank forward; squares past the last rank
            // fall off the 64 bits.
            const Bitboard ahead = colour == WHITE ? KingAttacks[sq] << 8 : KingAttacks[sq] >> 8;
            Bitboard area = squareBit(sq) | KingAttacks[sq] | ahead;
            // On an edge file the zone widens to three files on the board side.
            if (fileOf(sq) == 0) area |= area << 1;
            // The area covers only files g and h here, so the shift adds file f and cannot wrap to
            // another rank.
            if (fileOf(sq) == 7) area |= area >> 1;
            KingAreaMasks[colour][sq] = area;
        }
    }
}

static void initForwardRanksMasks() {
    for (int r = 0; r < 8; r++) {
        Bitboard upwards = 0;
        for (int above = r; above < 8; above++) upwards |= Ranks[above];
        ForwardRanksMasks[WHITE][r] = upwards;
        ForwardRanksMasks[BLACK][r] = ~upwards | Ranks[r];
    }
}

static void initForwardFileMasks() {
    for (int colour = WHITE; colour <= BLACK; colour++)
        for (int sq = 0; sq < 64; sq++)
            ForwardFileMasks[colour][sq] = Files[fileOf(sq)] & ForwardRanksMasks[colour][rankOf(sq)];
}

static void initAdjacentFilesMasks() {
    for (int f = 0; f < 8; f++)
        AdjacentFilesMasks[f] = (f > 0 ? Files[f - 1] : 0) | (f < 7 ? Files[f + 1] : 0);
}

static void initPassedPawnMasks() {
    for (int sq = 0; sq < 64; sq++) {
        const Bitboard files = Files[fileOf(sq)] | AdjacentFilesMasks[fileOf(sq)];
        // The opposite colour's mask includes the square's own rank, so its complement starts one
        // rank ahead: ranks 5 to 8 for a white pawn on e4.
        PassedPawnMasks[WHITE][sq] = files & ~ForwardRanksMasks[BLACK][rankOf(sq)];
        PassedPawnMasks[BLACK][sq] = files & ~ForwardRanksMasks[WHITE][rankOf(sq)];
    }
}

static void initOutpostMasks() {
    for (int colour = WHITE; colour <= BLACK; colour++)
        for (int sq = 0; sq < 64; sq++)
            OutpostSquareMasks[colour][sq] = PassedPawnMasks[colour][sq] & ~Files[fileOf(sq)];
    OutpostRanksMasks[WHITE] = Ranks[3] | Ranks[4] | Ranks[5];
    OutpostRanksMasks[BLACK] = Ranks[2] | Ranks[3] | Ranks[4];
}

static void initPawnConnectedMasks() {
    for (int sq = 0; sq < 64; sq++) {
        // Besides leaving these masks empty, this test keeps sq + 8 and sq - 8 inside the table.
        const bool onBackRank = rankOf(sq) == 0 || rankOf(sq) == 7;
        // Reversed pawn attacks find the neighbours: for e4, a black pawn there hits d3 and f3,
        // the supporters, and one on e5 hits d4 and f4, the partners.
        PawnConnectedMasks[WHITE][sq] = onBackRank ? 0 : PawnAttacks[BLACK][sq] | PawnAttacks[BLACK][sq + 8];
        PawnConnectedMasks[BLACK][sq] = onBackRank ? 0 : PawnAttacks[WHITE][sq] | PawnAttacks[WHITE][sq - 8];
    }
}

void initEvalMasks() {
    initKingAreaMasks();
    initForwardRanksMasks();
    initForwardFileMasks();
    initAdjacentFilesMasks();
    initPassedPawnMasks();
    initOutpostMasks();
    initPawnConnectedMasks();
}
