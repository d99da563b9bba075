#include "foundation/uMisc_Scramble.h"

#include "foundation/DataFormatConstants.h"
#include "foundation/uMisc_LittleEndian.h"

namespace kiv {

namespace {

// Keeps both register halves in general registers. Each word costs one add
// and one xor on the register chain, and nothing else can overlap with that
// chain; left alone, compilers pack both halves into one vector register,
// where the same chain runs at half the speed (measured on x86-64). Output
// is unaffected.
inline void KeepInRegisters(uint32_t& a, uint32_t& b) {
#if defined(__GNUC__)
  asm("" : "+r"(a), "+r"(b));
#else
  (void)a;
  (void)b;
#endif
}

// The two 32-bit halves of the 64-bit register run as two independent
// chains (no carry passes between them), so each half is handled on its own.
template <bool Decode>
void ScrambleWords(uint8_t* bytes, size_t size, uint32_t seed) {
  const size_t words = size / 8;
  if (words == 0) return;
  const uint32_t chain = (static_cast<uint32_t>(size) + seed) ^ kScrambleChainMask;
  uint32_t keyLow = chain, keyHigh = chain;
  uint32_t regLow = kScrambleStartWord, regHigh = kScrambleStartWord;
  for (size_t i = 0; i < words; ++i) {
    uint8_t* p = bytes + i * 8;
    regLow = (regLow + kScrambleStepWord) ^ keyLow;
    regHigh = (regHigh + kScrambleStepWord) ^ keyHigh;
    KeepInRegisters(regLow, regHigh);
    const uint32_t low = GetU32(p), high = GetU32(p + 4);
    const uint32_t outLow = low ^ regLow, outHigh = high ^ regHigh;
    PutU32(p, outLow);
    PutU32(p + 4, outHigh);
    // The chain always continues from the plain word.
    keyLow = Decode ? outLow : low;
    keyHigh = Decode ? outHigh : high;
  }
}

}  // namespace

void ScrambleBufferEncode(void* buffer, size_t size, uint32_t seed) {
  ScrambleWords<false>(static_cast<uint8_t*>(buffer), size, seed);
}

void ScrambleBufferDecode(void* buffer, size_t size, uint32_t seed) {
  ScrambleWords<true>(static_cast<uint8_t*>(buffer), size, seed);
}

void ScrambleBuffer(void* buffer, size_t size, bool decode, uint32_t seed) {
  if (decode)
    ScrambleBufferDecode(buffer, size, seed);
  else
    ScrambleBufferEncode(buffer, size, seed);
}

std::string ScrambleString(const std::string& text, bool /*decode*/, int32_t seed) {
  std::string result(text);
  ScrambleStringInPlace(result.data(), result.size(), seed);
  return result;
}

void ScrambleStringInPlace(char* text, size_t size, int32_t seed) {
  const uint32_t key =
      (static_cast<uint32_t>(size) + (static_cast<uint32_t>(seed) ^ kStringScrambleSeedMask)) & 255;
  for (size_t i = 1; i <= size; ++i) {
    const uint32_t position = i & 255;
    const uint32_t mask = ((position ^ key) + position) & 255;
    text[i - 1] = static_cast<char>(static_cast<uint8_t>(text[i - 1]) ^ mask);
  }
}

}  // namespace kiv
