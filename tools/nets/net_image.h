// A net file's bytes, read and written whole, and the little-endian fields of earlier or other
// shapes of the format, for the tools that convert nets.
#pragma once

#include <cstdint>
#include <vector>

bool readNetImage(const char* path, std::vector<unsigned char>& out);
bool writeNetImage(const char* path, const std::vector<unsigned char>& image);

uint64_t littleEndian(const unsigned char* p, int bytes);
// The 16-bit value at p, moving p past it.
int16_t nextInt16(const unsigned char*& p);
