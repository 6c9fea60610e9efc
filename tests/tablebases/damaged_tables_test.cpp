// Damaged table files never crash the prober: they are reported as "Corrupted table." and the
// probe fails, as for a table whose magic number is wrong.
#include <cstring>
#include <random>

#include "tablebase_test_support.h"
#include "tablebases/tb_probe.h"

namespace {

struct DamageSubject {
    const char* table;
    int pieceCount;
    int pieceListBytes;  // all piece-list records together
    std::vector<const char*> fens;
};

const std::vector<DamageSubject>& subjects() {
    // Decided positions, so that both files are read (with the fifty-move counter at 0 the DTZ
    // table is consulted beyond the first zeroing move).
    static const std::vector<DamageSubject> list = {
        {"KQvK", 3, 4, {"2k5/8/8/8/8/4K3/2Q5/8 b - - 0 1", "8/8/1k6/5Q2/8/8/1K6/8 w - - 0 1", "8/8/1K6/5q2/8/8/1k6/8 b - - 0 1"}},
        {"KRRvK", 4, 5, {"R7/8/3R1k2/7K/8/8/8/8 b - - 0 1", "8/8/8/8/8/8/1K4k1/R1R5 w - - 0 1"}},
        {"KQvKQ", 4, 5, {"2Q5/k7/5q2/2K5/8/8/8/8 b - - 0 1", "2q5/K7/5Q2/2k5/8/8/8/8 w - - 0 1"}},
        {"KRvKP", 4, 20, {"7R/8/8/8/6k1/p7/K7/8 b - - 0 1", "1K1k4/8/8/8/5p2/8/8/7R w - - 0 1"}},
        {"KPvKP", 4, 24, {"8/K7/8/8/8/1p5P/1k6/8 w - - 0 1", "8/4k3/8/6p1/3K4/5P2/8/8 w - - 0 1"}},
    };
    return list;
}

struct ProbeOutcome {
    bool anySuccess;
    std::string errors;
};

// Sets up the directory, probes every position of the subject in every way, and reports what was
// printed on the error stream. Values of successful probes must be in range.
ProbeOutcome probeSubject(const std::string& dir, const DamageSubject& subject) {
    // The damaged copy comes first; every other table is found intact in the shared directory.
    setSyzygyPath(dir + ";" + threeFourPieceDir());
    ProbeOutcome outcome{false, ""};
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (const char* fen : subject.fens) {
        TBPosition pos = tbPositionOf(fen);
        int success = 1;
        int wdl = probe_wdl(pos, &success);
        if (success) {
            outcome.anySuccess = true;
            EXPECT_GE(wdl, -2);
            EXPECT_LE(wdl, 2);
        }
        probe_dtz(pos, &success);
        Board board = boardOf(fen);
        TablebaseRootMove chosen;
        chooseTablebaseMove(board, DEFAULT_TB_OPTIONS, &chosen);
        probeWDLForSearch(board, DEFAULT_TB_OPTIONS, &success);
    }
    testing::internal::GetCapturedStdout();
    outcome.errors = testing::internal::GetCapturedStderr();
    return outcome;
}

// Writes the subject's two files into `dir`, the file with `extension` replaced by `bytes`.
void writeSubject(const TempDir& dir, const DamageSubject& subject, const char* extension,
                  const std::vector<unsigned char>& bytes) {
    for (const char* ext : {".rtbw", ".rtbz"}) {
        std::string name = std::string(subject.table) + ext;
        if (std::strcmp(ext, extension) == 0) writeBytes(dir.file(name), bytes);
        else copyFile(threeFourPieceDir() + "/" + name, dir.file(name));
    }
}

std::vector<unsigned char> original(const DamageSubject& subject, const char* extension) {
    return readBytes(threeFourPieceDir() + "/" + subject.table + extension);
}

// Offset of the first decoder header: after the magic, the flags and the piece lists, made even.
size_t firstHeaderOffset(const DamageSubject& subject) {
    size_t at = 5 + static_cast<size_t>(subject.pieceListBytes);
    return at + (at & 1);
}

TEST(DamagedTables, TruncatedAndEmptyFilesAreCorrupted) {
    TempDir dir;
    for (const DamageSubject& subject : subjects())
        for (const char* ext : {".rtbw", ".rtbz"}) {
            const std::vector<unsigned char> bytes = original(subject, ext);
            ASSERT_FALSE(bytes.empty());
            for (size_t length : {size_t(0), size_t(1), size_t(4), size_t(5), size_t(9), size_t(16), size_t(40),
                                  size_t(100), bytes.size() / 2}) {
                SCOPED_TRACE(std::string(subject.table) + ext + " cut to " + std::to_string(length));
                writeSubject(dir, subject, ext, std::vector<unsigned char>(bytes.begin(), bytes.begin() + length));
                ProbeOutcome outcome = probeSubject(dir.path, subject);
                EXPECT_NE(outcome.errors.find("Corrupted table.\n"), std::string::npos);
                if (std::strcmp(ext, ".rtbw") == 0) {
                    EXPECT_FALSE(outcome.anySuccess);
                }
            }
        }
}

size_t headerLength(const std::vector<unsigned char>& b, size_t h);

// Offset of the index tables: past every decoder header and, in a DTZ file, the value maps.
size_t indexTablesOffset(const std::vector<unsigned char>& b, size_t firstHeader, bool dtz, bool pawns) {
    const int files = pawns && (b[4] & 2) ? 4 : 1;
    const int sides = !dtz && (b[4] & 1) ? 2 : 1;
    size_t at = firstHeader;
    std::vector<unsigned char> flags;
    for (int i = 0; i < files * sides; i++) {
        flags.push_back(b[at]);
        at += headerLength(b, at);
    }
    if (!dtz) return at;
    bool maps = false;
    for (unsigned char f : flags)
        if (f & 2) {
            maps = true;
            for (int m = 0; m < 4; m++) at += b[at] + 1u;
        }
    if (pawns || maps) at += at & 1;
    return at;
}

struct HeaderDamage {
    const char* what;
    void (*apply)(std::vector<unsigned char>& bytes, size_t header, size_t indexTables);
};

size_t lengthsOf(const std::vector<unsigned char>& b, size_t h) { return b[h + 8] - b[h + 9] + 1u; }
size_t symbolsAt(const std::vector<unsigned char>& b, size_t h) { return h + 12 + 2 * lengthsOf(b, h); }
unsigned symbolCountOf(const std::vector<unsigned char>& b, size_t h) {
    size_t at = h + 10 + 2 * lengthsOf(b, h);
    return b[at] | (b[at + 1] << 8);
}
size_t headerLength(const std::vector<unsigned char>& b, size_t h) {
    if (b[h] & 0x80) return 2;
    unsigned n = symbolCountOf(b, h);
    return 12 + 2 * lengthsOf(b, h) + 3 * n + (n & 1);
}
// Makes symbol s a pair of (left, right).
void setPair(std::vector<unsigned char>& b, size_t h, unsigned s, unsigned left, unsigned right) {
    size_t at = symbolsAt(b, h) + 3 * s;
    b[at] = static_cast<unsigned char>(left & 0xFF);
    b[at + 1] = static_cast<unsigned char>(((left >> 8) & 0x0F) | ((right & 0x0F) << 4));
    b[at + 2] = static_cast<unsigned char>(right >> 4);
}

const HeaderDamage headerDamages[] = {
    {"shortest code longer than the longest", [](std::vector<unsigned char>& b, size_t h, size_t) { b[h + 9] = b[h + 8] + 1; }},
    {"code length beyond 32 bits", [](std::vector<unsigned char>& b, size_t h, size_t) { b[h + 8] = 40; }},
    {"code length zero", [](std::vector<unsigned char>& b, size_t h, size_t) { b[h + 9] = 0; }},
    {"more blocks than the file holds", [](std::vector<unsigned char>& b, size_t h, size_t) {
         for (int i = 4; i < 8; i++) b[h + i] = 0xFF;
     }},
    {"huge blocks", [](std::vector<unsigned char>& b, size_t h, size_t) { b[h + 1] = 60; }},
    {"symbol referring to itself", [](std::vector<unsigned char>& b, size_t h, size_t) { setPair(b, h, 0, 0, 1); }},
    {"symbols referring to each other", [](std::vector<unsigned char>& b, size_t h, size_t) {
         setPair(b, h, 0, 1, 1);
         setPair(b, h, 1, 0, 0);
     }},
    {"symbol number out of range", [](std::vector<unsigned char>& b, size_t h, size_t) {
         setPair(b, h, 0, 0xFFE, 0xFFE);
     }},
    {"index and size tables pointing nowhere", [](std::vector<unsigned char>& b, size_t, size_t index) {
         for (size_t i = index; i < b.size(); i++) b[i] = 0xFF;
     }},
};

TEST(DamagedTables, DamagedHeadersAreCorrupted) {
    TempDir dir;
    for (const DamageSubject& subject : subjects())
        for (const char* ext : {".rtbw", ".rtbz"}) {
            const std::vector<unsigned char> bytes = original(subject, ext);
            ASSERT_FALSE(bytes.empty());
            const size_t header = firstHeaderOffset(subject);
            if (bytes[header] & 0x80) continue;  // a constant sub-table has no code to damage
            for (const HeaderDamage& damage : headerDamages) {
                SCOPED_TRACE(std::string(subject.table) + ext + ": " + damage.what);
                std::vector<unsigned char> damaged = bytes;
                damage.apply(damaged, header,
                             indexTablesOffset(bytes, header, std::strcmp(ext, ".rtbz") == 0, subject.pieceListBytes > 5));
                writeSubject(dir, subject, ext, damaged);
                ProbeOutcome outcome = probeSubject(dir.path, subject);
                EXPECT_NE(outcome.errors.find("Corrupted table.\n"), std::string::npos);
            }
        }
}

// Random bytes changed anywhere (mostly near the start, where the headers are): whatever the
// prober answers, it stays inside the file and in range.
TEST(DamagedTables, RandomlyMutatedFilesNeverCrash) {
    TempDir dir;
    std::mt19937_64 random(20261222);
    const int variants = 40;
    for (const DamageSubject& subject : subjects())
        for (const char* ext : {".rtbw", ".rtbz"}) {
            const std::vector<unsigned char> bytes = original(subject, ext);
            ASSERT_FALSE(bytes.empty());
            for (int v = 0; v < variants; v++) {
                std::vector<unsigned char> damaged = bytes;
                const size_t region = v % 2 ? damaged.size() : std::min<size_t>(damaged.size(), 512);
                const int changes = 1 + static_cast<int>(random() % 8);
                for (int c = 0; c < changes; c++) damaged[random() % region] = static_cast<unsigned char>(random());
                if (v % 5 == 4) damaged.resize(v % 2 ? damaged.size() - 1 - random() % 64 : random() % damaged.size());
                SCOPED_TRACE(std::string(subject.table) + ext + " variant " + std::to_string(v));
                writeSubject(dir, subject, ext, damaged);
                probeSubject(dir.path, subject);
            }
        }
    setSyzygyPath("<empty>");
}

}  // namespace
