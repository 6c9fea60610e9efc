// Writing and reading the trainer's checkpoints, through a temporary file.
#include "train/checkpoint.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Stores the whole training state as one byte image and reads it back. Saving builds the image in
// memory, appends a hash of it, writes it to a temporary file and renames that into place. Loading
// checks length, magic, version, hidden size, hash and parameter count before it changes the
// caller's state. The fields carry no tags, so both directions must handle them in the same order.
constexpr char CheckpointMagic[8] = {'M', 'R', 'V', 'T', 'R', 'A', 'I', 'N'};
// Version 3: one output head a bucket of piece counts.
constexpr uint32_t CheckpointVersion = 3;
// Magic, four 4-byte words, the update count and the loss bits: 8 + 16 + 8 + 8 = 40 bytes.
constexpr size_t CheckpointHeaderBytes = 8 + 4 * 4 + 8 + 8;
constexpr size_t CheckpointBytes = CheckpointHeaderBytes + 3 * PARAMETER_COUNT * 4 + 8;

// Lowest byte first whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00 00.
void putBytes(std::vector<unsigned char>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Starts from the highest byte and moves `p` past the field, so successive calls walk through the
// image.
uint64_t getBytes(const unsigned char*& p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; i--) value = value << 8 | p[i];
    p += bytes;
    return value;
}

void putFloats(std::vector<unsigned char>& out, const float* values) {
    for (size_t i = 0; i < PARAMETER_COUNT; i++) {
        uint32_t bits;
        // Copies the bits instead of converting the number, so a resumed run has exactly the same
        // floats.
        std::memcpy(&bits, &values[i], 4);
        putBytes(out, bits, 4);
    }
}

void getFloats(const unsigned char*& p, float* values) {
    for (size_t i = 0; i < PARAMETER_COUNT; i++) {
        uint32_t bits = static_cast<uint32_t>(getBytes(p, 4));
        std::memcpy(&values[i], &bits, 4);
    }
}

}  // namespace

bool saveCheckpoint(const TrainingState& state, const char* path) {
    std::vector<unsigned char> image(CheckpointMagic, CheckpointMagic + 8);
    image.reserve(CheckpointBytes);
    putBytes(image, CheckpointVersion, 4);
    putBytes(image, HIDDEN, 4);
    putBytes(image, static_cast<uint32_t>(state.epochsDone), 4);
    putBytes(image, PARAMETER_COUNT, 4);
    putBytes(image, state.optimiser.steps, 8);
    uint64_t best;
    std::memcpy(&best, &state.bestValidationLoss, 8);
    putBytes(image, best, 8);
    putFloats(image, state.parameters.data());
    putFloats(image, state.optimiser.firstMoment.data());
    putFloats(image, state.optimiser.secondMoment.data());
    // The size is taken before the hash is appended, so the hash does not cover itself.
    putBytes(image, fnv1a64(image.data(), image.size()), 8);

    std::string temporary = std::string(path) + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // fclose stands first so that the file is closed even after a short write; its own failure
    // counts because it flushes the last bytes.
    written = std::fclose(file) == 0 && written;
    return written && std::rename(temporary.c_str(), path) == 0;
}

bool loadCheckpoint(TrainingState& state, const char* path, std::string& error) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        error = std::string("cannot open ") + path;
        return false;
    }
    // One byte more than a checkpoint, so that a file that is too long gives a wrong length
    // instead of passing as whole.
    std::vector<unsigned char> image(CheckpointBytes + 1);
    size_t length = std::fread(image.data(), 1, image.size(), file);
    std::fclose(file);
    const unsigned char* p = image.data() + 8;
    // The order matters: the length is tested before any content, and each getBytes moves `p` on
    // to the next word.
    if (length != CheckpointBytes || std::memcmp(image.data(), CheckpointMagic, 8) != 0 ||
        getBytes(p, 4) != CheckpointVersion || getBytes(p, 4) != HIDDEN) {
        error = std::string(path) + " is no checkpoint of this trainer's network";
        return false;
    }
    const unsigned char* stored = image.data() + CheckpointBytes - 8;
    if (getBytes(stored, 8) != fnv1a64(image.data(), CheckpointBytes - 8)) {
        error = std::string(path) + " is damaged (wrong checksum)";
        return false;
    }
    // Kept in a local because the parameter count can still refuse the file, and `state` must then
    // be unchanged.
    int epochsDone = static_cast<int>(getBytes(p, 4));
    if (getBytes(p, 4) != PARAMETER_COUNT) {
        error = std::string(path) + " holds another number of parameters";
        return false;
    }
    // Nothing below can fail, so `state` is never left half loaded.
    state.epochsDone = epochsDone;
    state.optimiser.steps = getBytes(p, 8);
    uint64_t best = getBytes(p, 8);
    std::memcpy(&state.bestValidationLoss, &best, 8);
    getFloats(p, state.parameters.data());
    getFloats(p, state.optimiser.firstMoment.data());
    getFloats(p, state.optimiser.secondMoment.data());
    return true;
}
