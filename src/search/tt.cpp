/*
 * Keeps search results in one global table that all threads read and write field by field. The low
 * bits of a key pick a bucket and its top 16 bits pick a slot, so initTT must have succeeded
 * before anything here touches a bucket. The generation, advanced by updateTT and stamped on each
 * write or hit, lets storeTTEntry give up old, shallow entries first.
 */
#include "search/tt.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "search/thread.h"

TranspositionTable Table;

namespace {

// Every field is read and written on its own, relaxed: a torn entry is tolerated, a data race is not.
template <class T>
T loadField(T& field) {
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}

template <class T>
void storeField(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// 2^15 buckets of 32 bytes make 1 MB, the smallest table.
constexpr int MIN_BUCKET_EXPONENT = 15;

TTBucket& bucketOf(uint64_t key) { return Table.buckets[key & Table.hashMask]; }

uint16_t key16Of(uint64_t key) { return static_cast<uint16_t>(key >> 48); }

// Four times the generations since the entry was last written or found, modulo 64 generations.
int ageOf(TTEntry& entry) { return (259 + Table.generation - loadField(entry.generationBound)) & 0xFC; }

// At generation 8 a depth-10 entry stamped 4 with an exact bound has age (259 + 8 - 7) & 0xFC = 4,
// so it is worth 6. The 3 in 259 absorbs the bound bits and the 256 covers a wrapped generation.
int worthOf(TTEntry& entry) { return loadField(entry.depth) - ageOf(entry); }

}  // namespace

int bucketExponentForMegabytes(uint64_t megabytes) {
    uint64_t bytes = megabytes << 20;
    // Past 2^57 bytes the shift below would leave 64 bits; no machine gets there.
    if (megabytes >= (1ull << 44)) bytes = ~0ull;
    // A bucket is 2^5 bytes, so k + 6 is the exponent of the next larger table's size. 100 MB
    // stops at k = 21, a table of 64 MB.
    int k = MIN_BUCKET_EXPONENT;
    while (k + 6 < 64 && (1ull << (k + 6)) <= bytes) k++;
    return k;
}

bool initTT(uint64_t megabytes) {
    int k = bucketExponentForMegabytes(megabytes);
    uint64_t count = 1ull << k;
    // Keeps the byte count with its alignment spare from overflowing size_t.
    if (count > SIZE_MAX / sizeof(TTBucket) - 1) return false;
    // calloc hands back zeroed pages without touching them; the spare 32 bytes make room to align.
    void* block = std::calloc(count * sizeof(TTBucket) + alignof(TTBucket), 1);
    if (block == nullptr) return false;

    // The old block goes only once the new one exists, so both are held for a moment. No search
    // may be running, as its threads would still read the freed buckets.
    std::free(Table.allocation);
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    address = (address + alignof(TTBucket) - 1) & ~static_cast<uintptr_t>(alignof(TTBucket) - 1);
    Table.allocation = block;
    Table.buckets = reinterpret_cast<TTBucket*>(address);
    Table.hashMask = count - 1;
    return true;
}

uint64_t megabytesOfTT() { return ((Table.hashMask + 1) * sizeof(TTBucket)) >> 20; }

void clearTT() { std::memset(static_cast<void*>(Table.buckets), 0, (Table.hashMask + 1) * sizeof(TTBucket)); }

// Steps of 4 leave bits 0-1 free for the bound; after 252 the byte wraps to 0.
void updateTT() { Table.generation = static_cast<uint8_t>(Table.generation + 4); }

int hashfullTT() {
    int count = 0;
    for (int i = 0; i < 1000; i++) {
        for (TTEntry& entry : Table.buckets[i].slots) {
            uint8_t generationBound = loadField(entry.generationBound);
            count += (generationBound & 3) != BOUND_NONE && (generationBound & 0xFC) == Table.generation;
        }
    }
    // The sample is 3000 slots, so a third of the count is permille. Even the smallest table has
    // the 1000 buckets.
    return count / 3;
}

void storeTTEntry(uint64_t key, Move move, int value, int eval, int depth, int bound, bool wasPv) {
    TTBucket& bucket = bucketOf(key);
    uint16_t k16 = key16Of(key);

    TTEntry* candidate = &bucket.slots[0];
    for (TTEntry& slot : bucket.slots) {
        // A slot with the same key part wins over a less worthy one, so a position does not take
        // two slots of its bucket.
        if (loadField(slot.key16) == k16) {
            candidate = &slot;
            break;
        }
        if (worthOf(*candidate) >= worthOf(slot)) candidate = &slot;
    }

    // A non-exact result for the same position must not push out a much deeper one.
    if (bound != BOUND_EXACT && loadField(candidate->key16) == k16 && depth < loadField(candidate->depth) - 3)
        return;

    // A bound of depth 8 has returned above if the same position was stored at depth 12, since 8 <
    // 9; one of depth 9 is written.
    storeField(candidate->depth, static_cast<int8_t>(depth));
    storeField(candidate->generationBound, static_cast<uint8_t>(Table.generation | bound));
    storeField(candidate->eval, static_cast<int16_t>(eval));
    storeField(candidate->value, static_cast<int16_t>(value));
    storeField(candidate->move, static_cast<uint16_t>(move));
    storeField(candidate->key16, k16);
    const uint16_t bit = static_cast<uint16_t>(1u << (candidate - bucket.slots));
    const uint16_t flags = loadField(bucket.wasPv);
    // Cleared as well as set, or the slot's previous position would pass its flag on.
    storeField(bucket.wasPv, static_cast<uint16_t>(wasPv ? flags | bit : flags & ~bit));
}

bool probeTTEntry(uint64_t key, TTProbe& out) {
    TTBucket& bucket = bucketOf(key);
    uint16_t k16 = key16Of(key);

    for (TTEntry& slot : bucket.slots) {
        if (loadField(slot.key16) != k16) continue;
        uint8_t generationBound = loadField(slot.generationBound);
        storeField(slot.generationBound, static_cast<uint8_t>((generationBound & 3) | Table.generation));
        out.depth = loadField(slot.depth);
        out.bound = generationBound & 3;
        out.value = loadField(slot.value);
        out.eval = loadField(slot.eval);
        out.move = loadField(slot.move);
        out.wasPv = (loadField(bucket.wasPv) >> (&slot - bucket.slots)) & 1;
        return true;
    }
    return false;
}

// A winning mate stored at height 4 gains 4 and, read at height 6, loses 6: it comes back 2 lower,
// being 2 plies farther from the root.
int valueToTT(int value, int height) {
    if (value > MATE_LIMIT) return value + height;
    if (value < -MATE_LIMIT) return value - height;
    return value;
}

int valueFromTT(int value, int height) {
    if (value > MATE_LIMIT) return value - height;
    if (value < -MATE_LIMIT) return value + height;
    return value;
}
