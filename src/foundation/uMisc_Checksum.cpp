#include "foundation/uMisc_Checksum.h"

#include <cstdio>
#include <cstring>

#include "foundation/uMisc_LittleEndian.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv {

namespace {

// Every lane key grows by this much before each word.
constexpr uint16_t kLaneKeyStep = 775;

uint32_t CombineLanes(const uint16_t sums[4]) {
  return ((static_cast<uint32_t>(sums[1]) << 16) | sums[0]) ^
         ((static_cast<uint32_t>(sums[3]) << 16) | sums[2]);
}

}  // namespace

uint32_t ComputeDataChecksumReference(const void* buffer, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint16_t sums[4] = {0, 0, 0, 0};
  uint16_t keys[4] = {0, 0, 0, 0};
  for (size_t word = 0; word < size / 8; ++word) {
    for (int lane = 0; lane < 4; ++lane) {
      keys[lane] = static_cast<uint16_t>(keys[lane] + kLaneKeyStep);
      sums[lane] = static_cast<uint16_t>(sums[lane] + (GetU16(bytes + word * 8 + lane * 2) ^ keys[lane]));
    }
  }
  return CombineLanes(sums);
}

// All four lane keys start equal and grow alike, so word i is keyed by
// 775 x (i + 1) in every lane. The sums are modulo 2^16 per lane, so any
// number of words can be summed in separate 16-bit lanes and added at the
// end: the SSE2 path sums eight words per 64-byte step in four registers.
uint32_t ComputeDataChecksum(const void* buffer, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const size_t words = size / 8;
  uint16_t sums[4] = {0, 0, 0, 0};
  size_t word = 0;
#if defined(__SSE2__)
  if (words >= 8) {
    // Register r holds words 2r and 2r+1 of each 64-byte step; each 64-bit
    // half carries the key of its own word.
    auto keyPair = [](int first) {
      const auto low = static_cast<int16_t>(kLaneKeyStep * first);
      const auto high = static_cast<int16_t>(kLaneKeyStep * (first + 1));
      return _mm_set_epi16(high, high, high, high, low, low, low, low);
    };
    __m128i key0 = keyPair(1), key1 = keyPair(3), key2 = keyPair(5), key3 = keyPair(7);
    __m128i sum0 = _mm_setzero_si128(), sum1 = sum0, sum2 = sum0, sum3 = sum0;
    const __m128i step = _mm_set1_epi16(static_cast<int16_t>(kLaneKeyStep * 8));
    for (; word + 8 <= words; word += 8) {
      const auto* p = reinterpret_cast<const __m128i*>(bytes + word * 8);
      sum0 = _mm_add_epi16(sum0, _mm_xor_si128(_mm_loadu_si128(p + 0), key0));
      sum1 = _mm_add_epi16(sum1, _mm_xor_si128(_mm_loadu_si128(p + 1), key1));
      sum2 = _mm_add_epi16(sum2, _mm_xor_si128(_mm_loadu_si128(p + 2), key2));
      sum3 = _mm_add_epi16(sum3, _mm_xor_si128(_mm_loadu_si128(p + 3), key3));
      key0 = _mm_add_epi16(key0, step);
      key1 = _mm_add_epi16(key1, step);
      key2 = _mm_add_epi16(key2, step);
      key3 = _mm_add_epi16(key3, step);
    }
    const __m128i total = _mm_add_epi16(_mm_add_epi16(sum0, sum1), _mm_add_epi16(sum2, sum3));
    uint16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), total);
    for (int lane = 0; lane < 4; ++lane) sums[lane] = static_cast<uint16_t>(lanes[lane] + lanes[lane + 4]);
  }
#endif
  for (; word < words; ++word) {
    const uint16_t key = static_cast<uint16_t>(kLaneKeyStep * (word + 1));
    for (int lane = 0; lane < 4; ++lane)
      sums[lane] = static_cast<uint16_t>(sums[lane] + (GetU16(bytes + word * 8 + lane * 2) ^ key));
  }
  return CombineLanes(sums);
}

uint16_t ComputeCrc16(const void* buffer, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint32_t r = 0;
  for (size_t i = 0; i < size; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool top = (r & 0x8000) != 0;
      r = ((r << 1) & 0xFFFF) | ((bytes[i] >> bit) & 1);
      if (top) r ^= 0x1021;
    }
  }
  uint16_t reversed = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (r & (1u << bit)) reversed |= static_cast<uint16_t>(1u << (15 - bit));
  return reversed;
}

std::string Crc16Hex(const void* buffer, size_t size) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", ComputeCrc16(buffer, size));
  return text;
}

}  // namespace kiv
