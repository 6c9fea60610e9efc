// Writing and reading the trainer's checkpoints, through a temporary file.
#include "train/checkpoint.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A checkpoint is built as one byte image in memory, closed with a hash over all that precedes it,
// and renamed into place only after the whole image has been written. Loading reads the file into
// such an image and checks kind, length, hash and counts before it touches the state. Both
// directions take their sizes from SHAPE, so chooseKingBuckets must come first, and fields must be
// read in the order they are written.
constexpr char CheckpointMagic[8] = {'M', 'R', 'V', 'T', 'R', 'A', 'I', 'N'};
// Version 3: one output head a bucket of piece counts. Version 4: the same with king buckets, their
// count a word after the parameter count.
constexpr uint32_t CheckpointVersion = 3;
constexpr uint32_t BucketedCheckpointVersion = 4;

uint32_t checkpointVersion() { return SHAPE.kingBuckets ? BucketedCheckpointVersion : CheckpointVersion; }
// 40 bytes without king buckets, 44 with them. A field added to saveCheckpoint must be counted
// here too, because loadCheckpoint demands the exact length.
size_t checkpointHeaderBytes() { return 8 + 4 * 4 + (SHAPE.kingBuckets ? 4 : 0) + 8 + 8; }
size_t checkpointBytes() { return checkpointHeaderBytes() + 3 * SHAPE.parameterCount * 4 + 8; }

void putBytes(std::vector<unsigned char>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint64_t getBytes(const unsigned char*& p, int bytes) {
    uint64_t value = 0;
    // Goes from the last byte to the first, so 02 01 00 00 gives 0x0102 whatever the machine's
    // byte order.
    for (int i = bytes - 1; i >= 0; i--) value = value << 8 | p[i];
    p += bytes;
    return value;
}

void putFloats(std::vector<unsigned char>& out, const float* values) {
    // The padding between parameterCount and parameterSlots is not stored.
    for (size_t i = 0; i < SHAPE.parameterCount; i++) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        putBytes(out, bits, 4);
    }
}

void getFloats(const unsigned char*& p, float* values) {
    for (size_t i = 0; i < SHAPE.parameterCount; i++) {
        uint32_t bits = static_cast<uint32_t>(getBytes(p, 4));
        std::memcpy(&values[i], &bits, 4);
    }
}

}  // namespace

bool saveCheckpoint(const TrainingState& state, const char* path) {
    std::vector<unsigned char> image(CheckpointMagic, CheckpointMagic + 8);
    image.reserve(checkpointBytes());
    putBytes(image, checkpointVersion(), 4);
    putBytes(image, HIDDEN, 4);
    putBytes(image, static_cast<uint32_t>(state.epochsDone), 4);
    putBytes(image, SHAPE.parameterCount, 4);
    if (SHAPE.kingBuckets) putBytes(image, static_cast<uint32_t>(SHAPE.kingBuckets), 4);
    putBytes(image, state.optimiser.steps, 8);
    uint64_t best;
    std::memcpy(&best, &state.bestValidationLoss, 8);
    putBytes(image, best, 8);
    putFloats(image, state.parameters.data());
    putFloats(image, state.optimiser.firstMoment.data());
    putFloats(image, state.optimiser.secondMoment.data());
    putBytes(image, fnv1a64(image.data(), image.size()), 8);

    std::string temporary = std::string(path) + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // fclose can fail while flushing what fwrite only buffered; it stands left of && so that the
    // file is closed even after a short write.
    written = std::fclose(file) == 0 && written;
    return written && std::rename(temporary.c_str(), path) == 0;
}

bool loadCheckpoint(TrainingState& state, const char* path, std::string& error) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        error = std::string("cannot open ") + path;
        return false;
    }
    const size_t bytes = checkpointBytes();
    // One byte more than a whole checkpoint, so that a longer file shows as a wrong length.
    std::vector<unsigned char> image(bytes + 1);
    size_t length = std::fread(image.data(), 1, image.size(), file);
    std::fclose(file);
    const unsigned char* p = image.data() + 8;
    if (length >= 16 && std::memcmp(image.data(), CheckpointMagic, 8) == 0) {
        // A checkpoint of the other kind of net tells which it is.
        const unsigned char* version = p;
        // Reads through a copy, leaving p on the version for the checks below. This precedes the
        // length check because the two kinds differ in size and would otherwise get only the
        // general message.
        const bool bucketed = getBytes(version, 4) == BucketedCheckpointVersion;
        if (bucketed != (SHAPE.kingBuckets != 0)) {
            error = std::string(path) + (bucketed ? " is a checkpoint of a net with king buckets; give --king-buckets"
                                                  : " is a checkpoint of a net without king buckets");
            return false;
        }
    }
    if (length != bytes || std::memcmp(image.data(), CheckpointMagic, 8) != 0 ||
        getBytes(p, 4) != checkpointVersion() || getBytes(p, 4) != HIDDEN) {
        error = std::string(path) + " is no checkpoint of this trainer's network";
        return false;
    }
    const unsigned char* stored = image.data() + bytes - 8;
    if (getBytes(stored, 8) != fnv1a64(image.data(), bytes - 8)) {
        error = std::string(path) + " is damaged (wrong checksum)";
        return false;
    }
    int epochsDone = static_cast<int>(getBytes(p, 4));
    // The parameter count must be read first and the bucket count, where there is one, second:
    // that leaves p on the update count.
    if (getBytes(p, 4) != SHAPE.parameterCount || (SHAPE.kingBuckets && getBytes(p, 4) != uint32_t(SHAPE.kingBuckets))) {
        error = std::string(path) + " holds another number of parameters";
        return false;
    }
    // Nothing below can fail; a new check belongs above this line.
    state.epochsDone = epochsDone;
    state.optimiser.steps = getBytes(p, 8);
    uint64_t best = getBytes(p, 8);
    std::memcpy(&state.bestValidationLoss, &best, 8);
    getFloats(p, state.parameters.data());
    getFloats(p, state.optimiser.firstMoment.data());
    getFloats(p, state.optimiser.secondMoment.data());
    return true;
}
