// A net file's bytes, read and written whole, and the little-endian fields of earlier or other
// shapes of the format, for the tools that convert nets.
#pragma once

#include <cstdint>
#include <vector>

#include "eval/nnue/net_format.h"

bool readNetImage(const char* path, std::vector<unsigned char>& out);
bool writeNetImage(const char* path, const std::vector<unsigned char>& image);

uint64_t littleEndian(const unsigned char* p, int bytes);
// The 16-bit value at p, moving p past it.
int16_t nextInt16(const unsigned char*& p);

// Writes `net` to `path` once the engine's own reader accepts its image (the reader also checks
// the output weights' limit); otherwise, or when the file cannot be written, says why on stderr,
// naming the net it was `made` ("converted", "widened") from, `source`, and returns false.
bool writeReadableNet(const NetWeights& net, const char* path, const char* source, const char* made);
