/*
 * Moves net images between files and memory, and has writeReadableNet write a net only after
 * readNet has accepted its serialized image. File errors come back as false, including those that
 * first show at fclose.
 */
#include "nets/net_image.h"

#include <cstdio>
#include <memory>

bool readNetImage(const char* path, std::vector<unsigned char>& out) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    unsigned char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. Bytes
    // read before an error stay in `out`.
    bool failed = std::ferror(file) != 0;
    return std::fclose(file) == 0 && !failed;
}

bool writeNetImage(const char* path, const std::vector<unsigned char>& image) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    return std::fclose(file) == 0 && written;
}

uint64_t littleEndian(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    // Starts from the highest byte: 34 12 becomes 0x1234.
    for (int i = bytes - 1; i >= 0; i--) value = value << 8 | p[i];
    return value;
}

int16_t nextInt16(const unsigned char*& p) {
    int16_t v = static_cast<int16_t>(littleEndian(p, 2));
    p += 2;
    return v;
}

bool writeReadableNet(const NetWeights& net, const char* path, const char* source, const char* made) {
    std::vector<unsigned char> image(netFileBytes(net.kingBuckets));
    writeNet(net, image.data());
    auto check = std::make_unique<NetWeights>();
    const NetReadStatus status = readNet(image.data(), image.size(), *check);
    if (status != NET_OK) {
        // Refused before the file is opened, so one already at `path` keeps its contents.
        std::fprintf(stderr, "%s: the %s net is refused (%s)\n", source, made, netReadStatusText(status));
        return false;
    }
    if (!writeNetImage(path, image)) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}
