/*
 * Compresses bytes into a byte-pair format: a 12-byte header of three little-endian u32 values (a
 * magic value, 1 and the source size), followed by blocks. For each block the code gathers source
 * bytes and counts every adjacent pair in an open-addressed table. It then keeps replacing the
 * most counted pair with an unused code, updating the counts of neighbouring pairs as it goes.
 * Each block is written as its pair table, a u16 length and the rewritten bytes.
 */
#include "foundation/support/BytePairReference.h"

#include <cstring>
#include <memory>

namespace kiv::test {

namespace {

constexpr size_t kBlockSize = 8192;
// A block stops once 200 distinct values have been read, which leaves at least 56 codes unused in
// it to name pairs.
constexpr int kMaxDistinct = 200;
constexpr size_t kSlots = 8192;

// left[c] == c marks code c as a literal; otherwise c names the pair left[c], right[c]. seen marks
// values read into the block, and in the pair table count saturates at 255, with 0 marking a free
// slot.
struct TBlockState {
  uint8_t left[256];
  uint8_t right[256];
  bool seen[256];
  uint16_t pair[kSlots];
  uint8_t count[kSlots];
  // Set when a pair finds neither itself nor a free slot: the table is full
  // of other pairs, and the block is written as it stands after the round.
  bool full = false;

  // Probes from the pair's home slot to the pair itself or the first slot
  // whose count is 0 (claimed for the pair); -1 once every slot is taken.
  int Find(uint8_t a, uint8_t b) {
    const uint16_t key = static_cast<uint16_t>(a | b << 8);
    // The mask needs kSlots to be a power of two; for example, a = 0x41, b = 0x42 gives 0x41 ^
    // 0x840 = 0x881, home slot 2177.
    size_t slot = (a ^ (static_cast<size_t>(b) << 5)) & (kSlots - 1);
    for (size_t step = 0; step < kSlots; ++step, slot = (slot + 1) % kSlots) {
      if (count[slot] > 0 && pair[slot] == key) return static_cast<int>(slot);
      if (count[slot] == 0) {
        pair[slot] = key;
        return static_cast<int>(slot);
      }
    }
    full = true;
    return -1;
  }
  void Up(uint8_t a, uint8_t b) {
    const int slot = Find(a, b);
    if (slot >= 0 && count[slot] < 255) ++count[slot];
  }
  // A count never drops below 1, so a claimed slot is never freed within a block and the probe
  // chains through it stay intact.
  void Down(uint8_t a, uint8_t b) {
    const int slot = Find(a, b);
    if (slot >= 0 && count[slot] > 1) --count[slot];
  }
};

void Put(std::vector<uint8_t>& out, const TBlockState& s, int c) {
  out.push_back(s.left[c]);
  if (s.left[c] != c) out.push_back(s.right[c]);
}

void WriteTable(std::vector<uint8_t>& out, const TBlockState& s) {
  auto isPair = [&](int c) { return s.left[c] != c; };
  int c = 0;
  while (c < 256) {
    if (!isPair(c)) {
      int run = 0;
      while (c + run < 256 && run < 127 && !isPair(c + run)) ++run;
      // The skip byte 127 + run covers up to 127 literal codes, and then the next entry is
      // written. With only code 255 a pair, the output is 254, 127, 254 and the two bytes of 255.
      out.push_back(static_cast<uint8_t>(127 + run));
      c += run;
      if (c == 256) return;
      Put(out, s, c);
      ++c;
    } else {
      int len = 0, d = c + 1;
      // A run of pairs also takes in a single literal that is followed by a pair, writing it as
      // its one code byte, instead of breaking into a skip.
      while ((len < 127 && d < 256 && isPair(d)) || (len < 125 && d < 254 && isPair(d + 1))) {
        ++len;
        ++d;
      }
      out.push_back(static_cast<uint8_t>(len));
      for (int i = 0; i <= len; ++i) Put(out, s, c + i);
      c += len + 1;
    }
  }
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> BytePairReferenceCompress(const std::vector<uint8_t>& source) {
  std::vector<uint8_t> out;
  PutU32(out, 0xFF435031);
  PutU32(out, 1);
  PutU32(out, static_cast<uint32_t>(source.size()));
  size_t read = 0;
  auto s = std::make_unique<TBlockState>();
  while (read < source.size()) {
    for (int c = 0; c < 256; ++c) s->left[c] = static_cast<uint8_t>(c);
    std::memset(s->seen, 0, sizeof s->seen);
    std::memset(s->count, 0, sizeof s->count);
    s->full = false;
    std::vector<uint8_t> block;
    int distinct = 0;
    while (read < source.size() && block.size() < kBlockSize && distinct < kMaxDistinct) {
      const uint8_t byte = source[read++];
      if (!s->seen[byte]) {
        s->seen[byte] = true;
        ++distinct;
      }
      if (!block.empty()) s->Up(block.back(), byte);
      block.push_back(byte);
    }
    for (;;) {
      // The highest code that is neither in the block nor already a pair names the new pair; when
      // no such code is left, the block's rounds end.
      int code = 255;
      while (code >= 0 && (s->left[code] != code || s->seen[code])) --code;
      if (code < 0) break;
      int best = -1;
      // Only a pair counted at least three times is replaced; on equal counts the lowest slot
      // wins.
      uint8_t bestCount = 2;
      for (size_t slot = 0; slot < kSlots; ++slot)
        if (s->count[slot] > bestCount) {
          bestCount = s->count[slot];
          best = static_cast<int>(slot);
        }
      if (best < 0) break;
      const auto a = static_cast<uint8_t>(s->pair[best]), b = static_cast<uint8_t>(s->pair[best] >> 8);
      const auto c = static_cast<uint8_t>(code);
      std::vector<uint8_t> next;
      size_t i = 0;
      while (i < block.size()) {
        if (i + 1 < block.size() && block[i] == a && block[i + 1] == b) {
          if (!next.empty()) {
            s->Down(next.back(), a);
            s->Up(next.back(), c);
          }
          if (i + 2 < block.size()) {
            s->Down(b, block[i + 2]);
            s->Up(c, block[i + 2]);
          }
          next.push_back(c);
          i += 2;
        } else {
          next.push_back(block[i++]);
        }
      }
      block = std::move(next);
      s->left[code] = a;
      s->right[code] = b;
      // Setting the count to 1 stops the pair from being chosen again, while its slot stays
      // claimed.
      s->count[best] = 1;
      if (s->full) break;
    }
    WriteTable(out, *s);
    out.push_back(static_cast<uint8_t>(block.size()));
    out.push_back(static_cast<uint8_t>(block.size() >> 8));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

}  // namespace kiv::test
