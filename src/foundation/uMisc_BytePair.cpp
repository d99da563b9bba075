#include "foundation/uMisc_BytePair.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/DataFormatConstants.h"
#include "foundation/uMisc_LittleEndian.h"

namespace kiv {

namespace {

constexpr size_t kBlockSize = 8192;
constexpr int kMaxDistinctBytes = 200;
constexpr size_t kPairSlots = 8192;
constexpr uint8_t kMinPairCount = 3;
constexpr size_t kReservedOutput = 512 * 1024;
// Valid tables nest at most 255 pair codes deep, so expansion never holds
// more than 256 bytes on its stack; a deeper stack means a cycle.
constexpr size_t kExpandStackSize = 512;
// Compressed text and pictures expand to a few times their size; a source
// is given output room for this many times its size before growing.
constexpr size_t kPlausibleExpansion = 32;

// Sixteen bytes compared at once (SSE2 on x86-64, NEON on ARM, plain words
// elsewhere).
using TByteVector = uint8_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "PairMask reads lanes in memory order");

void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
  uint8_t bytes[2];
  PutU16(bytes, v);
  out.insert(out.end(), bytes, bytes + 2);
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[4];
  PutU32(bytes, v);
  out.insert(out.end(), bytes, bytes + 4);
}

class TBytePairCompressor {
 public:
  TBytePairCompressor() { std::fill(std::begin(slotOf_), std::end(slotOf_), int16_t{-1}); }

  // Compresses one source. The object may run again for another: each block
  // clears what the block before it left in the tables.
  std::vector<uint8_t> Run(const uint8_t* source, size_t size) {
    source_ = source;
    size_ = size;
    read_ = 0;
    blockSize_ = 0;
    std::vector<uint8_t> out;
    // Room for the whole output of a source of up to a block, so that small
    // sources (system data, short texts) take one small allocation; larger
    // ones start from the fixed reserve.
    out.reserve(size_ <= kBlockSize ? kHeaderBytes + kMaxTableBytes + 2 + size_
                                    : std::max(kReservedOutput, size_ / 2));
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

  // The file's header (magic, flags, size), and the most a block's pair
  // table takes (a run byte and two bytes for each of the 256 codes).
  static constexpr size_t kHeaderBytes = 12;
  static constexpr size_t kMaxTableBytes = 3 * 256;

  const uint8_t* source_ = nullptr;
  size_t size_ = 0;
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

// Expands a stream or answers false. Every count, code, length and write is
// checked against the table, the source and the expanded size.
class TBytePairExpander {
 public:
  TBytePairExpander(const uint8_t* src, size_t size) : src_(src), size_(size) {}

  bool Run(std::vector<uint8_t>& out) {
    if (size_ < 4) return false;
    uint32_t flags;
    if (GetU32(src_) == kBytePairMagic) {
      if (size_ < 12) return false;
      flags = GetU32(src_ + 4);
      expanded_ = GetU32(src_ + 8);
      pos_ = 12;
    } else {
      flags = 0;
      expanded_ = GetU32(src_);
      pos_ = 4;
    }
    if (expanded_ > kBytePairMaxExpandedSize) return false;
    // The output is allocated for what the source can plausibly give and
    // grows beyond that only as it is written, so that a header alone
    // cannot make the expander allocate the whole 64 MiB, while an ordinary
    // entry is expanded without reallocating.
    out_.assign(std::min<size_t>(expanded_, std::max<size_t>(64 * 1024, size_ * kPlausibleExpansion)), 0);
    const size_t lengthBytes = (flags & kBytePairFlagWordLengths) ? 2 : 4;
    while (pos_ < size_) {
      if (!ReadTable()) return false;
      if (size_ - pos_ < lengthBytes) return false;
      const size_t length = lengthBytes == 2 ? GetU16(src_ + pos_) : GetU32(src_ + pos_);
      pos_ += lengthBytes;
      if (length > size_ - pos_) return false;
      for (size_t i = 0; i < length; ++i)
        if (!ExpandCode(src_[pos_ + i])) return false;
      pos_ += length;
    }
    // Blocks that end short of the stated size leave the rest zero: the
    // stream has the size it states.
    out_.resize(expanded_);
    out = std::move(out_);
    return true;
  }

 private:
  // The pair table in run form, describing codes 0..255 in order.
  bool ReadTable() {
    for (int c = 0; c < 256; ++c) {
      left_[c] = static_cast<uint8_t>(c);
      seenLength_[c] = 0;
    }
    int c = 0;
    for (;;) {
      if (pos_ >= size_) return false;
      int count = src_[pos_++];
      if (count > 127) {
        c += count - 127;
        count = 0;
        if (c > 256) return false;
        if (c == 256) return true;
      }
      for (int i = 0; i <= count; ++i, ++c) {
        if (c > 255 || pos_ >= size_) return false;
        left_[c] = src_[pos_++];
        if (left_[c] != c) {
          if (pos_ >= size_) return false;
          right_[c] = src_[pos_++];
        }
      }
      if (c == 256) return true;
    }
  }

  bool Reserve(size_t count) {
    if (count > expanded_ - written_) return false;
    if (written_ + count > out_.size())
      out_.resize(std::min<size_t>(expanded_, std::max(out_.size() * 2, written_ + count)));
    return true;
  }

  // Copies the earlier expansion of a code within this block.
  bool CopySeen(uint8_t code) {
    const uint32_t length = seenLength_[code];
    if (!Reserve(length)) return false;
    std::memcpy(out_.data() + written_, out_.data() + seenAt_[code], length);
    written_ += length;
    return true;
  }

  // Expands one block byte, left first, with a stack bounded against cycles.
  // A pair code expands the same way throughout its block, so the output of
  // its first expansion is copied for the later ones.
  bool ExpandCode(uint8_t first) {
    if (left_[first] == first) {
      if (!Reserve(1)) return false;
      out_[written_++] = first;
      return true;
    }
    if (seenLength_[first] > 0) return CopySeen(first);
    const size_t start = written_;
    size_t depth = 0;
    stack_[depth++] = first;
    while (depth > 0) {
      const uint8_t code = stack_[--depth];
      if (left_[code] == code) {
        if (!Reserve(1)) return false;
        out_[written_++] = code;
      } else if (seenLength_[code] > 0) {
        if (!CopySeen(code)) return false;
      } else {
        if (depth + 2 > kExpandStackSize) return false;
        stack_[depth++] = right_[code];
        stack_[depth++] = left_[code];
      }
    }
    seenAt_[first] = start;
    seenLength_[first] = static_cast<uint32_t>(written_ - start);
    return true;
  }

  const uint8_t* src_;
  size_t size_;
  size_t pos_ = 0;
  uint32_t expanded_ = 0;
  std::vector<uint8_t> out_;
  size_t written_ = 0;
  uint8_t left_[256];
  uint8_t right_[256] = {};
  // Where in the output a pair code of this block was first expanded, and
  // how long that is (0: not yet).
  size_t seenAt_[256];
  uint32_t seenLength_[256];
  uint8_t stack_[kExpandStackSize];
};

}  // namespace

std::unique_ptr<TMemoryStream> BytePairCompressStream(std::unique_ptr<TMemoryStream> source) {
  if (!source) return nullptr;
  auto result = BytePairCompressBytes(source->Memory(), source->Bytes().size());
  source.reset();
  return result;
}

std::unique_ptr<TMemoryStream> BytePairCompressBytes(const uint8_t* bytes, size_t size) {
  // The compressor keeps its tables in one object (about 160 KiB), made once
  // per thread and kept: every save of the system data compresses, and
  // making and clearing the tables anew cost more than compressing a small
  // source.
  thread_local const std::unique_ptr<TBytePairCompressor> compressor =
      std::make_unique<TBytePairCompressor>();
  return std::make_unique<TMemoryStream>(compressor->Run(bytes, size));
}

std::unique_ptr<TMemoryStream> BytePairExpandStream(std::unique_ptr<TMemoryStream> source) {
  if (!source) return nullptr;
  std::vector<uint8_t> out;
  auto expander = std::make_unique<TBytePairExpander>(source->Memory(), source->Bytes().size());
  const bool ok = expander->Run(out);
  source.reset();
  if (!ok) return nullptr;
  return std::make_unique<TMemoryStream>(std::move(out));
}

std::unique_ptr<TMemoryStream> BytePairPackStream(std::unique_ptr<TMemoryStream> source, bool expand) {
  return expand ? BytePairExpandStream(std::move(source)) : BytePairCompressStream(std::move(source));
}

}  // namespace kiv
