/*
 * Resolves a flat parameter number to a table cell, its allowed range and whether it may change,
 * and prints the tables as C++ source. Halving a parameter gives its entry, and each lookup
 * subtracts the sizes of the preceding tables, so the layout has to agree with the entry functions
 * in the header. The engine's tables are only read: changes live in the caller's deltas, one per
 * parameter, relative to the current values. Fixed cells have numbers too and are printed like the
 * rest, so their deltas must stay zero.
 */
#include "tuner/parameters.h"

#include <cmath>
#include <cstdio>

#include "board/psqt.h"
#include "eval/eval_tables.h"

namespace {

struct Range {
    int mgMin, mgMax, egMin, egMax;
};

// Subscripted by piece type, as are the names, ranges and fixed rows below; all four must keep the
// same order.
const PackedScore* const HalfBoardTables[6] = {PawnPSQT32, KnightPSQT32, BishopPSQT32,
                                               RookPSQT32, QueenPSQT32, KingPSQT32};
const char* const HalfBoardNames[6] = {"PawnPSQT32", "KnightPSQT32", "BishopPSQT32",
                                       "RookPSQT32", "QueenPSQT32", "KingPSQT32"};
const Range PsqtRanges[6] = {{-65, 40, -40, 32}, {-168, 43, -40, 39}, {-91, 31, -34, 24},
                             {-53, 38, -33, 29}, {-60, 30, -72, 72}, {-50, 120, -98, 22}};
const Range ShelterRange = {-228, 92, -73, 87};
const Range StormRange = {-28, 117, -49, 49};

// Rows of the half-board tables whose values are fixed, as a bit per relative rank.
const int FixedPsqtRows[6] = {0x01 | 0x20 | 0x40 | 0x80, 0x01 | 0x10 | 0x80, 0, 0, 0, 0x01 | 0x20};

// Entry 200 is 8 past the 192 piece-square entries, so it reads KingShelter[0][1][0]; entry 330 is
// 10 past the shelter entries as well and reads KingStorm[0][1][2].
PackedScore entryValue(int entry) {
    if (entry < PSQT_ENTRIES) return HalfBoardTables[entry / 32][entry % 32];
    entry -= PSQT_ENTRIES;
    if (entry < SHELTER_ENTRIES) return KingShelter[entry / 64][(entry / 8) % 8][entry % 8];
    entry -= SHELTER_ENTRIES;
    return KingStorm[entry / 32][(entry / 8) % 4][entry % 8];
}

const Range& entryRange(int entry) {
    if (entry < PSQT_ENTRIES) return PsqtRanges[entry / 32];
    return entry < PSQT_ENTRIES + SHELTER_ENTRIES ? ShelterRange : StormRange;
}

bool entryIsFree(int entry) {
    // Four entries make a row. Entry 48 is knight index 16, row 4, and bit 4 of the knight mask
    // 0x91 is set, so it is fixed.
    if (entry < PSQT_ENTRIES) return !((FixedPsqtRows[entry / 32] >> ((entry % 32) / 4)) & 1);
    entry -= PSQT_ENTRIES;
    if (entry < SHELTER_ENTRIES) {
        int ownFile = entry / 64, file = (entry / 8) % 8, distance = entry % 8;
        if (ownFile == 1 && distance == 0) return false;
        return !((ownFile == 1 && file == 6) || (ownFile == 0 && file == 5) || (ownFile == 1 && file == 7));
    }
    entry -= SHELTER_ENTRIES;
    int blocked = entry / 32, mirroredFile = (entry / 8) % 4, distance = entry % 8;
    if (blocked == 1 && distance == 0) return false;
    return !((blocked == 0 && mirroredFile == 0) || (blocked == 0 && mirroredFile == 3) ||
             (blocked == 1 && mirroredFile == 0));
}

// Even parameters take the midgame half, odd ones the endgame half. Rounding happens here only, so
// the deltas keep their fractions during tuning.
int tunedHalf(const std::vector<double>& delta, int parameter) {
    PackedScore value = entryValue(parameter / 2);
    int current = parameter % 2 ? endgameOf(value) : midgameOf(value);
    return static_cast<int>(std::lround(current + delta[parameter]));
}

void printEntry(const std::vector<double>& delta, int entry, const char* separator) {
    std::printf("S(%d, %d)%s", tunedHalf(delta, 2 * entry), tunedHalf(delta, 2 * entry + 1), separator);
}

}  // namespace

int parameterCount() { return 2 * (PSQT_ENTRIES + SHELTER_ENTRIES + STORM_ENTRIES); }

bool parameterIsFree(int parameter) { return entryIsFree(parameter / 2); }

// Limits the resulting value, not the change: a pawn midgame value of 30 with a delta of 15 would
// reach 45, is cut to 40, and 10 is returned. A current value outside its range is pulled in even
// by a zero delta.
double clampToRange(int parameter, double delta) {
    const Range& range = entryRange(parameter / 2);
    PackedScore value = entryValue(parameter / 2);
    bool endgame = parameter % 2;
    double current = endgame ? endgameOf(value) : midgameOf(value);
    double lo = endgame ? range.egMin : range.mgMin, hi = endgame ? range.egMax : range.mgMax;
    double tuned = current + delta;
    tuned = tuned < lo ? lo : tuned > hi ? hi : tuned;
    return tuned - current;
}

// The loops follow the declared array dimensions and number the cells through the header's entry
// functions, so each value is printed at the position it was read from.
void printTables(const std::vector<double>& delta) {
    for (int type = 0; type < 6; type++) {
        std::printf("const PackedScore %s[32] = {\n", HalfBoardNames[type]);
        for (int row = 0; row < 8; row++) {
            std::printf("    ");
            for (int file = 0; file < 4; file++) printEntry(delta, psqtEntry(type, row * 4 + file), file == 3 ? ",\n" : ", ");
        }
        std::printf("};\n\n");
    }
    std::printf("const PackedScore KingShelter[2][8][8] = {\n");
    for (int ownFile = 0; ownFile < 2; ownFile++) {
        std::printf("    {\n");
        for (int file = 0; file < 8; file++) {
            std::printf("        {");
            for (int d = 0; d < 8; d++) printEntry(delta, shelterEntry(ownFile, file, d), d == 7 ? "},\n" : ", ");
        }
        std::printf("    },\n");
    }
    std::printf("};\n\nconst PackedScore KingStorm[2][4][8] = {\n");
    for (int blocked = 0; blocked < 2; blocked++) {
        std::printf("    {\n");
        for (int file = 0; file < 4; file++) {
            std::printf("        {");
            for (int d = 0; d < 8; d++) printEntry(delta, stormEntry(blocked, file, d), d == 7 ? "},\n" : ", ");
        }
        std::printf("    },\n");
    }
    std::printf("};\n");
}
