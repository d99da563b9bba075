// The byte-pair compressor as it was before its blocks were kept as linked
// positions with a list of occurrences per pair: each replacement rewrote the
// whole block. Kept here, unchanged, as the "before" side of the benchmarks;
// it writes the same output as the current one.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "PeerRatio.h"
#include "foundation/DataFormatConstants.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Stream.h"

namespace kiv::bench::byte_pair_before {

constexpr size_t kBlockSize = 8192;
constexpr int kMaxDistinctBytes = 200;
constexpr size_t kPairSlots = 8192;
constexpr uint8_t kMinPairCount = 3;
constexpr size_t kReservedOutput = 512 * 1024;
// Sixteen bytes compared at once (SSE2 on x86-64, NEON on ARM, plain words
// elsewhere).
using TByteVector = uint8_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "PairMask reads lanes in memory order");

inline void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
  uint8_t bytes[2];
  PutU16(bytes, v);
  out.insert(out.end(), bytes, bytes + 2);
}

inline void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[4];
  PutU32(bytes, v);
  out.insert(out.end(), bytes, bytes + 4);
}

class TBytePairCompressor {
 public:
  TBytePairCompressor(const uint8_t* source, size_t size) : source_(source), size_(size) {
    std::fill(std::begin(slotOf_), std::end(slotOf_), int16_t{-1});
  }

  std::vector<uint8_t> Run() {
    std::vector<uint8_t> out;
    out.reserve(std::max(kReservedOutput, size_ / 2));
    AppendU32(out, kBytePairMagic);
    AppendU32(out, kBytePairFlagWordLengths);
    AppendU32(out, static_cast<uint32_t>(size_));
    while (read_ < size_) {
      FillBlock();
      CompressBlock();
      WriteBlock(out);
    }
    out.shrink_to_fit();
    return out;
  }

 private:
  // Takes the next block: at most 8192 bytes, ending with the byte that
  // brings the number of distinct byte values to 200. Counts its pairs.
  void FillBlock() {
    for (int c = 0; c < 256; ++c) left_[c] = static_cast<uint8_t>(c);
    std::memset(seen_, 0, sizeof seen_);
    for (size_t word = 0; word < kTakenWords; ++word)
      for (uint64_t bits = taken_[word]; bits; bits &= bits - 1)
        slotOf_[pair_[word * 64 + static_cast<size_t>(std::countr_zero(bits))]] = -1;
    std::memset(count_, 0, sizeof count_);
    std::memset(taken_, 0, sizeof taken_);
    tableFull_ = false;
    blockSize_ = 0;
    int distinct = 0;
    while (read_ < size_ && blockSize_ < kBlockSize && distinct < kMaxDistinctBytes) {
      const uint8_t byte = source_[read_++];
      if (!seen_[byte]) {
        seen_[byte] = true;
        ++distinct;
      }
      if (blockSize_ > 0) Increment(block_[blockSize_ - 1], byte);
      block_[blockSize_++] = byte;
    }
  }

  // The slot of the pair: the slot holding it, else the first free slot
  // (count 0) from the pair's home slot on, wrapping, which is claimed for
  // it; -1 when every slot holds another pair. This is the slot a linear
  // probe from the home slot finds: a slot never becomes free again within a
  // block (counts stay at 1 or more once raised), so no free slot lies
  // between a pair's home and its slot. Counts never fall back to 0, so the
  // table can fill up.
  int FindPair(uint8_t a, uint8_t b) {
    const uint16_t key = static_cast<uint16_t>(a | (b << 8));
    if (slotOf_[key] >= 0) return slotOf_[key];
    const int slot = FirstFreeSlot((a ^ (static_cast<size_t>(b) << 5)) & (kPairSlots - 1));
    if (slot < 0) {
      tableFull_ = true;
      return -1;
    }
    pair_[slot] = key;
    return slot;
  }

  // The first slot at or after Home (wrapping) whose count is 0, or -1.
  int FirstFreeSlot(size_t home) const {
    size_t word = home / 64;
    uint64_t free = ~taken_[word] & (~uint64_t{0} << (home % 64));
    for (size_t step = 0; step <= kTakenWords; ++step) {
      if (free) return static_cast<int>(word * 64 + static_cast<size_t>(std::countr_zero(free)));
      word = (word + 1) % kTakenWords;
      free = ~taken_[word];
    }
    return -1;
  }

  void Increment(uint8_t a, uint8_t b) {
    const int slot = FindPair(a, b);
    if (slot < 0 || count_[slot] == 255) return;
    if (count_[slot]++ == 0) {
      taken_[slot / 64] |= uint64_t{1} << (slot % 64);
      slotOf_[pair_[slot]] = static_cast<int16_t>(slot);
    }
  }

  void Decrement(uint8_t a, uint8_t b) {
    const int slot = FindPair(a, b);
    if (slot >= 0 && count_[slot] > 1) --count_[slot];
  }

  // The first slot holding the highest count, when that count is at least 3.
  // The highest count is found sixteen slots at a time.
  int BestPair() const {
    TByteVector highest{};
    for (size_t slot = 0; slot < kPairSlots; slot += kChunk) {
      TByteVector counts;
      std::memcpy(&counts, count_ + slot, kChunk);
      highest = counts > highest ? counts : highest;
    }
    uint8_t best = 0;
    for (size_t lane = 0; lane < kChunk; ++lane) best = std::max(best, highest[lane]);
    if (best < kMinPairCount) return -1;
    return static_cast<int>(static_cast<const uint8_t*>(std::memchr(count_, best, kPairSlots)) - count_);
  }

  void CompressBlock() {
    for (;;) {
      int code = 255;
      while (code >= 0 && (left_[code] != code || seen_[code])) --code;
      if (code < 0) return;
      const int slot = BestPair();
      if (slot < 0) return;
      const auto a = static_cast<uint8_t>(pair_[slot]), b = static_cast<uint8_t>(pair_[slot] >> 8);
      const auto c = static_cast<uint8_t>(code);
      // Rewrite left to right from one buffer into the other, sixteen bytes
      // at a time: the positions where the pair starts are found for all
      // sixteen at once, and the bytes between them are copied whole.
      const uint8_t* from = block_;
      uint8_t* to = spare_;
      const size_t size = blockSize_;
      const TByteVector left = TByteVector{} + a, right = TByteVector{} + b;
      size_t w = 0;
      // The first position of the chunk not taken by a replacement that
      // ended past the chunk before it (0 or 1).
      unsigned resume = 0;
      for (size_t at = 0; at < size; at += kChunk) {
        TByteVector here, next;
        std::memcpy(&here, from + at, kChunk);
        std::memcpy(&next, from + at + 1, kChunk);
        // A pair starts only before the block's last byte.
        const size_t pairEnd = std::min(kChunk, size - 1 - at);
        uint32_t starts =
            PairMask((here == left) & (next == right)) & ((1u << pairEnd) - 1) & (~0u << resume);
        const size_t end = std::min(kChunk, size - at);
        unsigned copyFrom = resume;
        while (starts) {
          const auto p = static_cast<unsigned>(std::countr_zero(starts));
          // Copies a whole chunk's worth; the bytes past the stretch are
          // written over next.
          std::memcpy(to + w, from + at + copyFrom, kChunk);
          w += p - copyFrom;
          if (w > 0) {
            Decrement(to[w - 1], a);
            Increment(to[w - 1], c);
          }
          if (at + p + 2 < size) {
            Decrement(b, from[at + p + 2]);
            Increment(c, from[at + p + 2]);
          }
          to[w++] = c;
          copyFrom = p + 2;
          // A pair of two equal bytes may start again at its second byte:
          // that start is taken by this replacement.
          starts &= ~0u << std::min(copyFrom, 31u);
        }
        if (copyFrom < end) {
          std::memcpy(to + w, from + at + copyFrom, kChunk);
          w += end - copyFrom;
        }
        resume = copyFrom > kChunk ? copyFrom - kChunk : 0;
      }
      std::swap(block_, spare_);
      blockSize_ = w;
      left_[code] = a;
      right_[code] = b;
      count_[slot] = 1;
      // Once the pair table is full its counts are no longer right; the
      // block as rewritten so far is complete and valid, so it ends here.
      if (tableFull_) return;
    }
  }

  // The positions, one bit each, of the lanes that are all ones.
  static uint32_t PairMask(TByteVector lanes) {
    uint64_t words[2];
    std::memcpy(words, &lanes, sizeof words);
    auto bits = [](uint64_t word) {
      return static_cast<uint32_t>(((word & 0x8080808080808080) * 0x0002040810204081) >> 56);
    };
    return bits(words[0]) | bits(words[1]) << 8;
  }

  bool IsPair(int c) const { return left_[c] != c; }

  void PutEntry(std::vector<uint8_t>& out, int c) const {
    out.push_back(left_[c]);
    if (IsPair(c)) out.push_back(right_[c]);
  }

  void WriteBlock(std::vector<uint8_t>& out) const {
    int c = 0;
    while (c < 256) {
      if (!IsPair(c)) {
        int run = 0;
        while (c + run < 256 && run < 127 && !IsPair(c + run)) ++run;
        out.push_back(static_cast<uint8_t>(127 + run));
        c += run;
        if (c == 256) break;
        PutEntry(out, c);
        ++c;
      } else {
        int len = 0;
        int d = c + 1;
        while ((len < 127 && d < 256 && IsPair(d)) || (len < 125 && d < 254 && IsPair(d + 1))) {
          ++len;
          ++d;
        }
        out.push_back(static_cast<uint8_t>(len));
        for (int i = 0; i <= len; ++i) PutEntry(out, c + i);
        c += len + 1;
      }
    }
    AppendU16(out, static_cast<uint16_t>(blockSize_));
    out.insert(out.end(), block_, block_ + blockSize_);
  }

  const uint8_t* source_;
  size_t size_;
  size_t read_ = 0;
  // The block and the buffer it is rewritten into, each with room for the
  // chunks read and written past its end.
  static constexpr size_t kChunk = sizeof(TByteVector);
  uint8_t buffers_[2][kBlockSize + 3 * kChunk] = {};
  uint8_t* block_ = buffers_[0];
  uint8_t* spare_ = buffers_[1];
  size_t blockSize_ = 0;
  uint8_t left_[256];
  uint8_t right_[256];
  bool seen_[256];
  uint16_t pair_[kPairSlots];  // left byte | right byte << 8
  uint8_t count_[kPairSlots] = {};
  // Which slots are taken (count above 0), one bit each, and the slot of
  // every pair that has one (-1: none), so that finding a pair never walks
  // the clusters of a filling table.
  static constexpr size_t kTakenWords = kPairSlots / 64;
  uint64_t taken_[kTakenWords] = {};
  int16_t slotOf_[65536];
  bool tableFull_ = false;
};

inline std::vector<uint8_t> Compress(const uint8_t* bytes, size_t size) {
  return std::make_unique<TBytePairCompressor>(bytes, size)->Run();
}

// Times our compressor against this one on the same bytes, reports the
// ratio in MB/s and gives back both compressed sizes (they are equal: both
// write the same bytes).
struct TSizes {
  size_t ours = 0, before = 0;
};
inline TSizes CompareWithBefore(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  TPeerRatio ratio;
  TSizes sizes;
  for (auto _ : state) {
    // Both on one thread: the comparison is of the algorithms.
    ratio.TimeOurs([&] {
      sizes.ours = static_cast<size_t>(BytePairCompressBytesOnOneThread(bytes.data(), bytes.size())->Size());
    });
    ratio.TimePeer([&] { sizes.before = Compress(bytes.data(), bytes.size()).size(); });
  }
  ratio.Report(state, static_cast<double>(bytes.size()), 1e6, "MBps", "before");
  return sizes;
}

}  // namespace kiv::bench::byte_pair_before
