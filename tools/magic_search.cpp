// Searches magic multipliers for the bishop and rook lookups and prints them as C++ tables.
// The first four entries of each table are fixed; the tool keeps them (after checking them) and
// searches the rest with sparse random candidates.
#include <cstdio>
#include <vector>

#include "board/attacks.h"
#include "board/xorshift.h"

namespace {

// The fixed seed makes every run print the same tables.
XorShiftRandom random{0x9E3779B97F4A7C15ull};

// A bit survives three ANDs with a chance of 1/8, which leaves about 8 of the 64 bits set.
uint64_t sparseRandom() { return random.next() & random.next() & random.next(); }

bool isMagic(int sq, uint64_t magic, const int directions[4][2]) {
    Bitboard mask = relevantOccupancyMask(sq, directions);
    int bits = popcount(mask);
    // One slot for each subset of the mask; all ones marks a free slot, as no attack set covers
    // the whole board.
    std::vector<Bitboard> used(1u << bits, ~0ull);
    Bitboard subset = 0;
    do {
        Bitboard attacks = slidingAttacksSlow(sq, subset, directions);
        uint64_t index = (subset * magic) >> (64 - bits);
        // Two subsets may share a slot when their attacks are equal; only differing attacks rule
        // the multiplier out.
        if (used[index] == ~0ull) used[index] = attacks;
        else if (used[index] != attacks) return false;
        // Steps through the subsets of the mask in rising order and wraps to 0 after the full
        // mask: for mask 101 in binary it gives 000, 001, 100, 101, then 000, which ends the loop.
        subset = (subset - mask) & mask;
    } while (subset);
    return true;
}

uint64_t findMagic(int sq, const int directions[4][2]) {
    Bitboard mask = relevantOccupancyMask(sq, directions);
    for (;;) {
        uint64_t candidate = sparseRandom();
        // A cheap rejection before the full test: products with few bits in the top byte, where
        // the index is taken from, seldom spread the subsets well.
        if (popcount((mask * candidate) & 0xFF00000000000000ull) < 6) continue;
        if (isMagic(sq, candidate, directions)) return candidate;
    }
}

void printTable(const char* name, const uint64_t fixed[4], const int directions[4][2]) {
    std::printf("const uint64_t %s[64] = {\n", name);
    for (int sq = 0; sq < 64; sq++) {
        uint64_t magic = sq < 4 ? fixed[sq] : findMagic(sq, directions);
        if (!isMagic(sq, magic, directions)) {
            std::fprintf(stderr, "fixed magic of square %d fails\n", sq);
            return;
        }
        std::printf("%s0x%016llXull,%s", sq % 4 == 0 ? "    " : " ",
                    static_cast<unsigned long long>(magic), sq % 4 == 3 ? "\n" : "");
    }
    std::printf("};\n\n");
}

}  // namespace

int main() {
    const uint64_t rookFixed[4] = {0xA180022080400230ull, 0x0040100040022000ull,
                                   0x0080088020001002ull, 0x0080080280841000ull};
    const uint64_t bishopFixed[4] = {0xFFEDF9FD7CFCFFFFull, 0xFC0962854A77F576ull,
                                     0x5822022042000000ull, 0x2CA804A100200020ull};
    // Both tables draw from one random stream, so swapping these calls would change the
    // multipliers found.
    printTable("RookMagics", rookFixed, RookDirections);
    printTable("BishopMagics", bishopFixed, BishopDirections);
    return 0;
}
