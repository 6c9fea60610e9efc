/*
 * Turns the squares of a position's pieces into the number a table stores it under, and works out
 * how large each table is. init_indices fills the shared lookup arrays that the rest reads, so it
 * must run before any layout or index is computed. setup_layout then splits a piece list into
 * groups and gives each group a multiplier. encode_piece and encode_pawn fold the board by
 * symmetry, number each group among its possible placements and sum number times multiplier.
 * Layout and encoders must agree on groups and free squares, or an index would name another
 * position.
 */
#include "tablebases/tb_index.h"

int8_t offdiag[64];
uint8_t flipdiag[64];
uint8_t triangle[64];
// The 28 squares below the a1-h8 diagonal count 0 to 27, the diagonal itself 28 to 35, and a
// square above it shares the number of its mirror image.
uint8_t lower[64];
uint8_t diag[64];
int16_t KK_idx[10][64];
uint8_t flap[64];
// Ranks pawn squares from 47 on a2 and 46 on h2 down to 0 on e7, so a square and its left-right
// mirror are neighbours.
uint8_t ptwist[64];
const uint8_t file_to_file[8] = {0, 1, 2, 3, 3, 2, 1, 0};
const int32_t pivfac[3] = {31332, 0, 462};
uint64_t binomial[5][64];
uint64_t pawnidx[5][24];
uint64_t pfactor[5][4];

static int fileOfSquare(int sq) { return sq & 7; }
static int rankOfSquare(int sq) { return sq >> 3; }

// The square of the a1-d1-d4 triangle that the board's symmetries carry `sq` to.
static int triangleSquare(int sq) {
    int file = fileOfSquare(sq), rank = rankOfSquare(sq);
    if (file > 3) file = 7 - file;
    if (rank > 3) rank = 7 - rank;
    if (rank > file) {
        int t = rank;
        rank = file;
        file = t;
    }
    return 8 * rank + file;
}

static int triangleClassOf(int triangleSq) {
    // b1 c1 d1 c2 d2 d3 a1 b2 c3 d4
    static const int order[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
    for (int c = 0; c < 10; c++)
        if (order[c] == triangleSq) return c;
    return -1;
}

static bool adjacentOrSame(int a, int b) {
    int df = fileOfSquare(a) - fileOfSquare(b), dr = rankOfSquare(a) - rankOfSquare(b);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

static void initSymmetryTables() {
    int lowerCount = 0;
    for (int sq = 0; sq < 64; sq++) {
        int file = fileOfSquare(sq), rank = rankOfSquare(sq);
        offdiag[sq] = static_cast<int8_t>(rank > file ? 1 : rank < file ? -1 : 0);
        flipdiag[sq] = static_cast<uint8_t>(8 * file + rank);
        triangle[sq] = static_cast<uint8_t>(triangleClassOf(triangleSquare(sq)));
        diag[sq] = static_cast<uint8_t>(file == rank ? file : 0);
        if (file > rank) lower[sq] = static_cast<uint8_t>(lowerCount++);
    }
    for (int sq = 0; sq < 64; sq++) {
        int file = fileOfSquare(sq), rank = rankOfSquare(sq);
        if (file == rank) lower[sq] = static_cast<uint8_t>(28 + file);
        else if (rank > file) lower[sq] = lower[flipdiag[sq]];
    }
}

// Numbers the pairs of kings that do not touch, the first king standing in the triangle. The main
// pass hands out 441 numbers and the last loop adds the 21 pairs with both kings on the diagonal,
// which gives the 462 in pivfac. Reordering classes or passes would renumber the positions.
static void initKingPairs() {
    static const int classSquare[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
    for (int c = 0; c < 10; c++)
        for (int sq = 0; sq < 64; sq++) KK_idx[c][sq] = -1;
    int next = 0;
    for (int c = 0; c < 10; c++) {
        int first = classSquare[c];
        bool onDiagonal = c >= 6;
        for (int sq = 0; sq < 64; sq++) {
            if (adjacentOrSame(first, sq)) continue;
            if (onDiagonal && offdiag[sq] >= 0) continue;  // above: mirrored away; on: set aside
            KK_idx[c][sq] = static_cast<int16_t>(next++);
        }
    }
    for (int c = 6; c < 10; c++) {
        int first = classSquare[c];
        for (int sq = 0; sq < 64; sq++)
            if (offdiag[sq] == 0 && !adjacentOrSame(first, sq)) KK_idx[c][sq] = static_cast<int16_t>(next++);
    }
}

static void initPawnTables() {
    for (int sq = 0; sq < 64; sq++) {
        int file = fileOfSquare(sq), rank = rankOfSquare(sq);
        if (rank == 0 || rank == 7) {
            flap[sq] = 0;
            ptwist[sq] = 0;
            continue;
        }
        int m = file < 4 ? file : 7 - file;
        flap[sq] = static_cast<uint8_t>(6 * m + (rank - 1));
        ptwist[sq] = static_cast<uint8_t>(47 - 12 * m - 2 * (rank - 1) - (file >= 4 ? 1 : 0));
    }
    for (int t = 0; t < 5; t++)
        for (int f = 0; f < 4; f++) {
            uint64_t sum = 0;
            for (int r = 1; r <= 6; r++) {
                int sq = 8 * r + f;
                // The leading pawn on this square leaves choose(ptwist, t) placements for t more
                // pawns ranked below it. For t = 1 on the a-file, a2 starts at 0, a3 at 47 and a4
                // at 47 + 45 = 92.
                pawnidx[t][6 * f + (r - 1)] = sum;
                sum += t == 0 ? 1 : choose(ptwist[sq], t);
            }
            pfactor[t][f] = sum;
        }
}

void init_indices() {
    for (int k = 0; k < 5; k++)
        for (int n = 0; n < 64; n++) {
            // choose(n, k + 1) by the product formula, exact in 64 bits for these sizes
            uint64_t c = 1;
            // Each division is exact, because after step i the product equals choose(n - j + i,
            // i).
            int j = k + 1;
            if (n < j) c = 0;
            else
                for (int i = 1; i <= j; i++) c = c * static_cast<uint64_t>(n - j + i) / static_cast<uint64_t>(i);
            binomial[k][n] = c;
        }
    // The order matters: initKingPairs reads offdiag, and initPawnTables calls choose, which needs
    // binomial filled.
    initSymmetryTables();
    initKingPairs();
    initPawnTables();
}

// Runs of equal piece codes from list position `from` on become groups.
static bool fillGroups(const uint8_t* codes, uint8_t* groupSizes, int from, int pieceCount) {
    for (int i = from; i < pieceCount;) {
        int j = i + 1;
        while (j < pieceCount && codes[j] == codes[i]) j++;
        // binomial has rows for one to five equal pieces only, so a longer run could not be
        // numbered.
        if (j - i > 5) return false;
        groupSizes[i] = static_cast<uint8_t>(j - i);
        i = j;
    }
    return true;
}

static int digitsAfter(const uint8_t* groupSizes, int from, int pieceCount) {
    int digits = 0;
    for (int i = from; i < pieceCount; i += groupSizes[i]) digits++;
    return digits;
}

// Mixed-radix digits of a table without pawns; `order` says which digit the leading group is.
static uint64_t calc_factors_piece(int32_t* multipliers, int pieceCount, int order, const uint8_t* groupSizes,
                                   int encodingType) {
    uint64_t f = 1;
    int freeSquares = 64 - groupSizes[0];
    int i = groupSizes[0];
    // Slot k belongs to the leading group when k equals order, otherwise to the next group in the
    // list; the second condition keeps the loop going when the lead comes last. With two kings,
    // two single pieces and order 1, the multipliers are 1 for the first piece, 62 for the kings
    // and 62 * 462 = 28644 for the last piece.
    for (int k = 0; i < pieceCount || k == order; k++) {
        if (k == order) {
            multipliers[0] = static_cast<int32_t>(f);
            f *= static_cast<uint64_t>(pivfac[encodingType]);
        } else {
            multipliers[i] = static_cast<int32_t>(f);
            f *= choose(freeSquares, groupSizes[i]);
            freeSquares -= groupSizes[i];
            i += groupSizes[i];
        }
    }
    return f;
}

// The same with the leading pawns (digit `order`) and the other colour's pawns (digit `order2`,
// 15 when it has none).
static uint64_t calc_factors_pawn(int32_t* multipliers, int pieceCount, int order, int order2,
                                  const uint8_t* groupSizes, int file) {
    int i = groupSizes[0];
    if (order2 < 15) i += groupSizes[i];
    int freeSquares = 64 - i;
    uint64_t f = 1;
    for (int k = 0; i < pieceCount || k == order || k == order2; k++) {
        if (k == order) {
            multipliers[0] = static_cast<int32_t>(f);
            f *= pfactor[groupSizes[0] - 1][file];
        } else if (k == order2) {
            multipliers[groupSizes[0]] = static_cast<int32_t>(f);
            // Pawns have 48 possible squares, less those the leading pawns occupy.
            f *= choose(48 - groupSizes[0], groupSizes[groupSizes[0]]);
        } else {
            multipliers[i] = static_cast<int32_t>(f);
            f *= choose(freeSquares, groupSizes[i]);
            freeSquares -= groupSizes[i];
            i += groupSizes[i];
        }
    }
    return f;
}

bool setup_layout(const TableShape& shape, FileLayout& layout, int side, int order, int order2, int file) {
    const int n = shape.pieceCount;
    const uint8_t* codes = layout.pieceCodes[side];
    uint8_t* groupSizes = layout.groupSizes[side];
    int32_t* multipliers = layout.multipliers[side];
    for (int i = 0; i < TB_PIECES; i++) {
        groupSizes[i] = 0;
        multipliers[i] = 0;
    }
    // The orders come from the file: they must name one of the digits, or the loops would run
    // past the piece list.
    if (!shape.hasPawns) {
        int lead = shape.encodingType == 0 ? 3 : 2;
        if (n < lead) return false;
        groupSizes[0] = static_cast<uint8_t>(lead);
        if (!fillGroups(codes, groupSizes, lead, n)) return false;
        if (order > digitsAfter(groupSizes, lead, n)) return false;
        layout.tableSize[side] = calc_factors_piece(multipliers, n, order, groupSizes, shape.encodingType);
        return true;
    }
    int leading = shape.pawnCounts[0], other = shape.pawnCounts[1];
    if (leading < 1 || leading > 5 || leading + other > n) return false;
    groupSizes[0] = static_cast<uint8_t>(leading);
    if (other > 0) groupSizes[leading] = static_cast<uint8_t>(other);
    if (!fillGroups(codes, groupSizes, leading + other, n)) return false;
    int digits = digitsAfter(groupSizes, leading + other, n) + 1 + (other > 0 ? 1 : 0);
    if (order >= digits || (other > 0 && (order2 >= digits || order2 == order))) return false;
    layout.tableSize[side] = calc_factors_pawn(multipliers, n, order, other > 0 ? order2 : 15, groupSizes, file);
    return true;
}

static void sortAscending(int* pos, int count) {
    for (int i = 1; i < count; i++)
        for (int j = i; j > 0 && pos[j - 1] > pos[j]; j--) {
            int t = pos[j];
            pos[j] = pos[j - 1];
            pos[j - 1] = t;
        }
}

// Every further group: a combination of the squares the earlier groups leave free.
static uint64_t encodeGroups(const uint8_t* groupSizes, int* pos, const int32_t* multipliers, int i, int n,
                             uint64_t idx) {
    while (i < n) {
        int t = groupSizes[i];
        sortAscending(pos + i, t);
        // Sorted squares, each lowered by the earlier pieces below it, give a combination number
        // without gaps. With earlier pieces on 5 and 15, a pair on 10 and 20 becomes 9 and 18, so
        // s = choose(9, 1) + choose(18, 2) = 162.
        uint64_t s = 0;
        for (int m = i; m < i + t; m++) {
            int below = 0;
            for (int l = 0; l < i; l++) below += pos[l] < pos[m];
            s += choose(pos[m] - below, m - i + 1);
        }
        idx += s * static_cast<uint64_t>(multipliers[i]);
        i += t;
    }
    return idx;
}

uint64_t encode_piece(const TableShape& shape, const uint8_t* groupSizes, int* pos, const int32_t* multipliers) {
    const int n = shape.pieceCount;
    // The first piece decides both mirrorings, and all pieces follow it, which brings it to files
    // a to d and ranks 1 to 4.
    if (pos[0] & 4)
        for (int i = 0; i < n; i++) pos[i] ^= 7;
    if (pos[0] & 32)
        for (int i = 0; i < n; i++) pos[i] ^= 56;
    const int lead = shape.encodingType == 0 ? 3 : 2;
    int i = 0;
    while (i < n && offdiag[pos[i]] == 0) i++;
    // The first piece off the diagonal settles the last symmetry. When the whole lead is on the
    // diagonal, no flip is made.
    if (i < lead && offdiag[pos[i]] > 0)
        for (int j = 0; j < n; j++) pos[j] = flipdiag[pos[j]];

    // The four cases occupy consecutive ranges: 6 * 63 * 62 = 23436 numbers with the first piece
    // off the diagonal, then 4 * 28 * 62 up to 30380, 4 * 7 * 28 up to 31164 and 4 * 7 * 6 up to
    // 31332.
    uint64_t idx;
    if (shape.encodingType == 0) {
        // a and b close the gaps left by earlier pieces. Squares 1, 18 and 36 give a = 1 and b =
        // 2, so the index is 0 + 17 * 62 + 34 = 1088.
        int a = pos[1] > pos[0];
        int b = (pos[2] > pos[0]) + (pos[2] > pos[1]);
        if (offdiag[pos[0]])
            idx = triangle[pos[0]] * 3906u + (pos[1] - a) * 62u + (pos[2] - b);
        else if (offdiag[pos[1]])
            idx = 23436u + diag[pos[0]] * 1736u + lower[pos[1]] * 62u + (pos[2] - b);
        else if (offdiag[pos[2]])
            idx = 30380u + diag[pos[0]] * 196u + (diag[pos[1]] - a) * 28u + lower[pos[2]];
        else
            idx = 31164u + diag[pos[0]] * 42u + (diag[pos[1]] - a) * 6u + (diag[pos[2]] - b);
    } else {
        // Adjacent kings have no number; the index then lies outside every table.
        idx = static_cast<uint64_t>(static_cast<int64_t>(KK_idx[triangle[pos[0]]][pos[1]]));
    }
    idx *= static_cast<uint64_t>(multipliers[0]);
    return encodeGroups(groupSizes, pos, multipliers, lead, n, idx);
}

uint64_t encode_pawn(const TableShape& shape, const uint8_t* groupSizes, int* pos, const int32_t* multipliers) {
    const int n = shape.pieceCount;
    const int k = shape.pawnCounts[0];
    if (pos[0] & 4)
        for (int i = 0; i < n; i++) pos[i] ^= 7;
    // Sorts the remaining leading pawns by falling ptwist, as the combination sum needs. pos[0]
    // stays put: the caller must already have placed the pawn with the lowest flap there.
    for (int i = 1; i < k; i++)
        for (int j = i; j > 1 && ptwist[pos[j - 1]] < ptwist[pos[j]]; j--) {
            int t = pos[j];
            pos[j] = pos[j - 1];
            pos[j - 1] = t;
        }
    // Pawns on a3 and b2 give pawnidx[1][1] = 47 plus choose(35, 1), so 82.
    uint64_t idx = pawnidx[k - 1][flap[pos[0]]];
    for (int i = 1; i < k; i++) idx += choose(ptwist[pos[i]], k - i);
    idx *= static_cast<uint64_t>(multipliers[0]);

    int i = k;
    const int p = shape.pawnCounts[1];
    if (p > 0) {
        sortAscending(pos + k, p);
        uint64_t s = 0;
        for (int m = k; m < k + p; m++) {
            int below = 0;
            for (int l = 0; l < k; l++) below += pos[l] < pos[m];
            // The 8 removes the first rank, where no pawn can stand, so a2 counts as 0.
            s += choose(pos[m] - below - 8, m - k + 1);
        }
        idx += s * static_cast<uint64_t>(multipliers[k]);
        i = k + p;
    }
    return encodeGroups(groupSizes, pos, multipliers, i, n, idx);
}
