// A built-in net the engine cannot read, linked in place of nets/default.nnue: the header of a net
// with twice the hidden neurons of this build, as nets/default.nnue reads once the code's size
// changes and the net does not (the reader refuses such a header whatever follows it).
#include <cstddef>
#include <cstdint>

#include "eval/nnue/net_format.h"

namespace {

constexpr unsigned char byteOf(uint32_t word, int index) { return static_cast<unsigned char>(word >> (8 * index)); }

constexpr uint32_t OTHER_HIDDEN = 2 * NNUE_HIDDEN;

}  // namespace

alignas(64) extern const unsigned char DEFAULT_NET_IMAGE[] = {
    'M', 'R', 'V', 'N', 'N', 'U', 'E', '1',
    byteOf(NNUE_VERSION, 0), byteOf(NNUE_VERSION, 1), byteOf(NNUE_VERSION, 2), byteOf(NNUE_VERSION, 3),
    byteOf(NNUE_INPUTS, 0), byteOf(NNUE_INPUTS, 1), byteOf(NNUE_INPUTS, 2), byteOf(NNUE_INPUTS, 3),
    byteOf(OTHER_HIDDEN, 0), byteOf(OTHER_HIDDEN, 1), byteOf(OTHER_HIDDEN, 2), byteOf(OTHER_HIDDEN, 3),
    byteOf(NNUE_OUTPUT_BUCKETS, 0), byteOf(NNUE_OUTPUT_BUCKETS, 1), byteOf(NNUE_OUTPUT_BUCKETS, 2), byteOf(NNUE_OUTPUT_BUCKETS, 3),
    byteOf(NNUE_QA, 0), byteOf(NNUE_QA, 1), byteOf(NNUE_QA, 2), byteOf(NNUE_QA, 3),
    byteOf(NNUE_QB, 0), byteOf(NNUE_QB, 1), byteOf(NNUE_QB, 2), byteOf(NNUE_QB, 3),
    byteOf(NNUE_SCALE, 0), byteOf(NNUE_SCALE, 1), byteOf(NNUE_SCALE, 2), byteOf(NNUE_SCALE, 3),
};
extern const size_t DEFAULT_NET_IMAGE_BYTES = sizeof(DEFAULT_NET_IMAGE);
