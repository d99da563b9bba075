// A plain byte-pair compressor written straight from the format's rules,
// with no speed-ups: every pair is found by probing the slots from its home,
// every best pair by scanning all slots, every block rewritten byte by byte.
// Tests hold the product's compressor to its output byte for byte.
#pragma once
#include <cstdint>
#include <vector>

namespace kiv::test {

std::vector<uint8_t> BytePairReferenceCompress(const std::vector<uint8_t>& source);

}  // namespace kiv::test
