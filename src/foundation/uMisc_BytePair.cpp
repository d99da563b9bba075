#include "foundation/uMisc_BytePair.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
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
// Compressed text and pictures expand to a few times their size, a game
// save of many like objects to some 45 times; a source is given output
// room for this many times its size before growing. The room is address
// space until it is written, and growing past it would copy the whole
// output into pages touched for the first time.
constexpr size_t kPlausibleExpansion = 64;
// The expansion's output is zeroed and written this much at a time.
constexpr size_t kExpandStep = 64 * 1024;

// Sixteen counts compared at once (SSE2 on x86-64, NEON on ARM, plain words
// elsewhere).
using TByteVector = uint8_t __attribute__((vector_size(16)));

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

// The end of the block that starts at From: at most 8192 bytes, ending with
// the byte that brings the number of distinct byte values to 200. Most
// blocks stay under that number, and are found by marking their bytes
// without counting as it goes.
size_t BlockEnd(const uint8_t* source, size_t from, size_t size) {
  const size_t longest = from + std::min(kBlockSize, size - from);
  uint8_t seen[256] = {};
  for (size_t at = from; at < longest; ++at) seen[source[at]] = 1;
  int distinct = 0;
  for (const uint8_t s : seen) distinct += s;
  if (distinct < kMaxDistinctBytes) return longest;
  std::memset(seen, 0, sizeof seen);
  distinct = 0;
  for (size_t at = from;; ++at) {
    if (seen[source[at]]) continue;
    seen[source[at]] = 1;
    if (++distinct == kMaxDistinctBytes) return at + 1;
  }
}

// The block is held as a linked sequence of positions, and every pair keeps
// the list of positions where it starts, so that a replacement visits only
// the occurrences of its pair instead of rewriting the whole block. Each
// position remembers the slot of the pair starting there, so the neighbour
// counts are adjusted without looking pairs up; the pairs a replacement
// creates all hold the new code, and are found in two small tables kept for
// the replacement's duration. The counts, slots and choices are the same as
// in a rewrite of the block per replacement, and so is the output.
class TBytePairCompressor {
 public:
  TBytePairCompressor() { std::fill(std::begin(slotOf_), std::end(slotOf_), int16_t{-1}); }

  // Compresses one source. The object may run again for another: each block
  // clears what the block before it left in the tables.
  std::vector<uint8_t> Run(const uint8_t* source, size_t size) {
    std::vector<uint8_t> out;
    // Room for the whole output of a source of up to a block, so that small
    // sources (system data, short texts) take one small allocation; larger
    // ones get room for input that hardly compresses, so that the output is
    // not copied as it grows (a well compressed result is cut to its size).
    out.reserve(size <= kBlockSize ? kHeaderBytes + kMaxTableBytes + 2 + size
                                   : std::max(kReservedOutput, size + size / 16));
    AppendHeader(out, size);
    AppendBlocks(source, size, out);
    if (out.size() < out.capacity() / 2) out.shrink_to_fit();
    return out;
  }

  // Compresses the blocks of Size bytes at Source onto Out, without the
  // header. Blocks end where the source's content says (see BlockEnd), so a
  // stretch that starts and ends at block ends compresses to the same bytes
  // alone as within its whole source.
  void AppendBlocks(const uint8_t* source, size_t size, std::vector<uint8_t>& out) {
    source_ = source;
    size_ = size;
    read_ = 0;
    blockSize_ = 0;
    while (read_ < size_) {
      FillBlock();
      CompressBlock();
      WriteBlock(out);
    }
  }

  static void AppendHeader(std::vector<uint8_t>& out, size_t size) {
    AppendU32(out, kBytePairMagic);
    AppendU32(out, kBytePairFlagWordLengths);
    AppendU32(out, static_cast<uint32_t>(size));
  }

 private:
  // Position marks in slotAt_: no counted pair starts there (the last
  // position, or a pair the full table had no slot for), or the position
  // was taken by a replacement.
  static constexpr uint16_t kNoSlot = 0xFFFF;
  static constexpr uint16_t kRemoved = 0xFFFE;
  static constexpr uint16_t kNone = 0xFFFF;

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
    std::memset(groupBound_, 0, sizeof groupBound_);
    tableFull_ = false;
    blockSize_ = 0;
    nodes_ = 0;
    const size_t end = BlockEnd(source_, read_, size_);
    while (read_ < end) {
      const uint8_t byte = source_[read_++];
      seen_[byte] = true;
      const auto at = static_cast<uint16_t>(blockSize_);
      byte_[at] = byte;
      prev_[at] = at > 0 ? static_cast<uint16_t>(at - 1) : kNone;
      next_[at] = static_cast<uint16_t>(at + 1);
      slotAt_[at] = kNoSlot;
      if (at > 0) Count(at - 1, FindPair(byte_[at - 1], byte));
      ++blockSize_;
    }
    if (blockSize_ > 0) next_[blockSize_ - 1] = kNone;
    first_ = 0;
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
    return ClaimSlot(a, b);
  }

  // A free slot for a pair that holds none, or -1 (the table is full).
  int ClaimSlot(uint8_t a, uint8_t b) {
    const int slot = FirstFreeSlot((a ^ (static_cast<size_t>(b) << 5)) & (kPairSlots - 1));
    if (slot < 0) {
      tableFull_ = true;
      return -1;
    }
    pair_[slot] = static_cast<uint16_t>(a | (b << 8));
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

  // Counts the pair starting at position At in Slot (-1: it has none) and
  // adds the position to the slot's list of occurrences.
  void Count(uint16_t at, int slot) {
    if (slot < 0) {
      slotAt_[at] = kNoSlot;
      return;
    }
    if (count_[slot] == 0) {
      taken_[slot / 64] |= uint64_t{1} << (slot % 64);
      slotOf_[pair_[slot]] = static_cast<int16_t>(slot);
      head_[slot] = tail_[slot] = kNone;
    }
    if (count_[slot] < 255) {
      ++count_[slot];
      uint8_t& bound = groupBound_[slot / kGroupSlots];
      bound = std::max(bound, count_[slot]);
    }
    slotAt_[at] = static_cast<uint16_t>(slot);
    const uint16_t node = nodes_++;
    nodeAt_[node] = at;
    nodeNext_[node] = kNone;
    if (tail_[slot] == kNone)
      head_[slot] = node;
    else
      nodeNext_[tail_[slot]] = node;
    tail_[slot] = node;
  }

  // The pair starting at position At is no longer there: one less of it.
  void Uncount(uint16_t at) {
    const uint16_t slot = slotAt_[at];
    if (slot < kPairSlots && count_[slot] > 1) --count_[slot];
  }

  // The slot of the new pair (a, c) or (c, b), c being the code of the
  // current replacement, claimed the first time it is met.
  int SlotBeforeCode(uint8_t a, uint8_t c) {
    if (beforeCode_[a] == kUnclaimed) beforeCode_[a] = static_cast<int16_t>(ClaimSlot(a, c));
    return beforeCode_[a];
  }
  int SlotAfterCode(uint8_t c, uint8_t b) {
    if (afterCode_[b] == kUnclaimed) afterCode_[b] = static_cast<int16_t>(ClaimSlot(c, b));
    return afterCode_[b];
  }

  // The highest of Size bytes (a multiple of sixteen), sixteen at a time.
  static uint8_t Highest(const uint8_t* bytes, size_t size) {
    TByteVector highest{};
    for (size_t at = 0; at < size; at += kChunk) {
      TByteVector chunk;
      std::memcpy(&chunk, bytes + at, kChunk);
      highest = chunk > highest ? chunk : highest;
    }
    uint8_t best = 0;
    for (size_t lane = 0; lane < kChunk; ++lane) best = std::max(best, highest[lane]);
    return best;
  }

  uint8_t GroupHighest(size_t group) const { return Highest(count_ + group * kGroupSlots, kGroupSlots); }

  // The first slot holding the highest count, when that count is at least 3.
  // Each group of slots has a bound no lower than its counts (raised with
  // them, lowered only here when a group is looked at), so the highest count
  // is found in the groups with the highest bounds, and only those are
  // scanned.
  int BestPair() {
    uint8_t best;
    for (;;) {
      const uint8_t bound = Highest(groupBound_, kGroups);
      if (bound < kMinPairCount) return -1;
      const auto group =
          static_cast<size_t>(static_cast<const uint8_t*>(std::memchr(groupBound_, bound, kGroups)) - groupBound_);
      const uint8_t exact = GroupHighest(group);
      if (exact == bound) {
        best = exact;
        break;
      }
      groupBound_[group] = exact;
    }
    for (size_t group = 0; group < kGroups; ++group) {
      if (groupBound_[group] < best) continue;
      const uint8_t* begin = count_ + group * kGroupSlots;
      if (const void* found = std::memchr(begin, best, kGroupSlots))
        return static_cast<int>(static_cast<const uint8_t*>(found) - count_);
      groupBound_[group] = GroupHighest(group);
    }
    return -1;  // not reached: the group that gave Best holds it
  }

  void CompressBlock() {
    // Codes are taken from 255 down; one passed over is seen in the block
    // or already a pair code, and stays so.
    int code = 255;
    for (;;) {
      while (code >= 0 && (left_[code] != code || seen_[code])) --code;
      if (code < 0) break;
      const int slot = BestPair();
      if (slot < 0) break;
      Replace(static_cast<uint16_t>(slot), static_cast<uint8_t>(code));
      // Once the pair table is full its counts are no longer right; the
      // block as rewritten so far is complete and valid, so it ends here.
      if (tableFull_) break;
    }
    // The block's bytes in order, one after another.
    size_t w = 0;
    for (uint16_t at = blockSize_ > 0 ? first_ : kNone; at != kNone; at = next_[at]) packed_[w++] = byte_[at];
    blockSize_ = w;
  }

  // Replaces every occurrence of the pair in Slot, left to right, by Code.
  // The occurrences come in the order of their positions: a pair's list is
  // filled in one sweep (the block's fill, or the replacement that created
  // the pair, since every new pair holds the new code), and entries of
  // positions whose pair has changed since are passed over.
  void Replace(uint16_t slot, uint8_t c) {
    const auto a = static_cast<uint8_t>(pair_[slot]), b = static_cast<uint8_t>(pair_[slot] >> 8);
    std::fill(std::begin(beforeCode_), std::end(beforeCode_), kUnclaimed);
    std::fill(std::begin(afterCode_), std::end(afterCode_), kUnclaimed);
    for (uint16_t node = head_[slot]; node != kNone; node = nodeNext_[node]) {
      const uint16_t at = nodeAt_[node];
      if (slotAt_[at] != slot) continue;
      const uint16_t right = next_[at];
      const uint16_t before = prev_[at];
      const uint16_t after = next_[right];
      if (before != kNone) {
        Uncount(before);
        Count(before, SlotBeforeCode(byte_[before], c));
      }
      if (after != kNone) {
        Uncount(right);
        Count(at, SlotAfterCode(c, byte_[after]));
        prev_[after] = at;
      } else {
        slotAt_[at] = kNoSlot;
      }
      byte_[at] = c;
      next_[at] = after;
      slotAt_[right] = kRemoved;
    }
    left_[c] = a;
    right_[c] = b;
    count_[slot] = 1;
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
    out.insert(out.end(), packed_, packed_ + blockSize_);
  }

  // The file's header (magic, flags, size), and the most a block's pair
  // table takes (a run byte and two bytes for each of the 256 codes).
  static constexpr size_t kHeaderBytes = 12;
  static constexpr size_t kMaxTableBytes = 3 * 256;

  const uint8_t* source_ = nullptr;
  size_t size_ = 0;
  size_t read_ = 0;
  static constexpr size_t kChunk = sizeof(TByteVector);
  // The block: each position's byte, its neighbours in the sequence (kNone:
  // none), and the slot of the pair starting there.
  uint8_t byte_[kBlockSize];
  uint16_t prev_[kBlockSize];
  uint16_t next_[kBlockSize];
  uint16_t slotAt_[kBlockSize];
  uint16_t first_ = 0;  // the first position never goes: only a right byte is taken
  size_t blockSize_ = 0;
  uint8_t packed_[kBlockSize];
  uint8_t left_[256];
  uint8_t right_[256];
  bool seen_[256];
  uint16_t pair_[kPairSlots];  // left byte | right byte << 8
  uint8_t count_[kPairSlots] = {};
  static constexpr size_t kGroupSlots = 64;
  static constexpr size_t kGroups = kPairSlots / kGroupSlots;
  uint8_t groupBound_[kGroups] = {};
  // Each slot's list of the positions where its pair started when counted,
  // as nodes from one pool: a position joins a list at the fill and at most
  // twice per replacement that takes a position away, so the pool never
  // holds more than three nodes per position.
  uint16_t head_[kPairSlots];
  uint16_t tail_[kPairSlots];
  static constexpr size_t kMaxNodes = 3 * kBlockSize;
  static_assert(kMaxNodes < kNone);
  uint16_t nodeAt_[kMaxNodes];
  uint16_t nodeNext_[kMaxNodes];
  uint16_t nodes_ = 0;
  // The slots of the pairs (x, code) and (code, x) of the current
  // replacement, by x; -1: the table had none.
  static constexpr int16_t kUnclaimed = -2;
  int16_t beforeCode_[256];
  int16_t afterCode_[256];
  // Which slots are taken (count above 0), one bit each, and the slot of
  // every pair counted at the fill (-1: none).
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

  // Reads the header: the size the stream states it expands to, at most
  // 64 MiB; false when there is no complete header or the size is larger.
  bool ReadHeader() {
    if (size_ < 4) return false;
    if (GetU32(src_) == kBytePairMagic) {
      if (size_ < 12) return false;
      flags_ = GetU32(src_ + 4);
      expanded_ = GetU32(src_ + 8);
      pos_ = 12;
    } else {
      flags_ = 0;
      expanded_ = GetU32(src_);
      pos_ = 4;
    }
    return expanded_ <= kBytePairMaxExpandedSize;
  }

  // Expands into a vector that grows as it is written. It is allocated for
  // what the source can plausibly give and grows beyond that only as it is
  // written, so that a header alone cannot make the expander allocate the
  // whole 64 MiB, while an ordinary entry is expanded without reallocating.
  // The room is reserved without being filled: the output is zeroed a
  // stretch at a time just before it is written, while that stretch is in
  // the cache, rather than all at once.
  bool Run(std::vector<uint8_t>& out) {
    if (!ReadHeader()) return false;
    vector_.reserve(std::min<size_t>(expanded_, std::max<size_t>(kExpandStep, size_ * kPlausibleExpansion)));
    if (!ExpandBlocks()) return false;
    ZeroRest();
    vector_.resize(expanded_);
    out = std::move(vector_);
    return true;
  }

  // Expands into Out, whose room is used first; it grows as it is written
  // in the same way as the vector. Every one of its bytes is written.
  bool RunInto(TByteBuffer& out) {
    if (!ReadHeader()) return false;
    buffer_ = &out;
    room_ = std::min<size_t>(expanded_,
                             std::max({kExpandStep, size_ * kPlausibleExpansion, out.Capacity()}));
    out_ = out.Resize(room_);
    if (!ExpandBlocks()) return false;
    if (room_ < expanded_) {
      // Blocks that end short of the stated size.
      out_ = out.Enlarge(expanded_, written_);
      room_ = expanded_;
    }
    ZeroRest();
    return true;
  }

 private:
  bool ExpandBlocks() {
    const size_t lengthBytes = (flags_ & kBytePairFlagWordLengths) ? 2 : 4;
    while (pos_ < size_) {
      if (!ReadTable()) return false;
      if (size_ - pos_ < lengthBytes) return false;
      const size_t length = lengthBytes == 2 ? GetU16(src_ + pos_) : GetU32(src_ + pos_);
      pos_ += lengthBytes;
      if (length > size_ - pos_) return false;
      if (!ExpandBlock(src_ + pos_, length)) return false;
      pos_ += length;
    }
    return true;
  }

  // Blocks that end short of the stated size leave the rest zero: the
  // stream has the size it states. (A growing vector zeroes what it adds
  // beyond its room.)
  void ZeroRest() {
    if (written_ < room_) std::memset(out_ + written_, 0, room_ - written_);
  }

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

  // More room in the growing output (the caller checked the stated size).
  void Grow(size_t count) {
    if (buffer_) {
      room_ = std::min<size_t>(expanded_, std::max(2 * room_, written_ + count));
      out_ = buffer_->Enlarge(room_, written_);
      return;
    }
    const size_t size = std::min<size_t>(expanded_, std::max(vector_.size() + kExpandStep, written_ + count));
    if (size > vector_.capacity())
      vector_.reserve(std::min<size_t>(expanded_, std::max(size, 2 * vector_.capacity())));
    vector_.resize(size);
    out_ = vector_.data();
    room_ = size;
  }

  bool Reserve(size_t count) {
    if (count > expanded_ - written_) return false;
    if (count > room_ - written_) Grow(count);
    return true;
  }

  // Copies the earlier expansion of a code within this block.
  bool CopySeen(uint8_t code) {
    const uint32_t length = seenLength_[code];
    if (!Reserve(length)) return false;
    std::memcpy(out_ + written_, out_ + seenAt_[code], length);
    written_ += length;
    return true;
  }

  bool ExpandBlock(const uint8_t* codes, size_t length) {
    for (size_t i = 0; i < length; ++i)
      if (!ExpandCode(codes[i])) return false;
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
  uint32_t flags_ = 0;
  uint32_t expanded_ = 0;
  // Where the output goes and how much of it there is room for: in
  // buffer_ when it is given, else in vector_.
  uint8_t* out_ = nullptr;
  size_t room_ = 0;
  TByteBuffer* buffer_ = nullptr;
  std::vector<uint8_t> vector_;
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

namespace {

// Set when the calling thread's kept compressor has been destroyed: at the
// end of the thread, or at program exit before the destructors of static
// objects, some of which save (a script thread writes its system data).
// Trivially destructible, so it can still be read then.
thread_local bool keptCompressorGone = false;

// The compressor keeps its tables in one object (about 350 KiB), made once
// per thread and kept: every save of the system data compresses, and making
// and clearing the tables anew cost more than compressing a small source.
struct TKeptCompressor {
  std::unique_ptr<TBytePairCompressor> compressor = std::make_unique<TBytePairCompressor>();
  ~TKeptCompressor() { keptCompressorGone = true; }
};

// Large sources are compressed a stretch of whole blocks at a time on
// several threads: the calling thread and a few workers made once and kept
// for the rest of the process. Blocks are independent and end where the
// source's content says, so each stretch gives alone the bytes it gives
// within the whole source, and the stretches' outputs joined in order are
// the output of one thread, whatever the number of threads.
//
// The pool is never destroyed: its workers wait on it until the process
// ends, so a compress at exit (a static object's destructor that saves),
// or on a thread still running then, finds it whole, and exit never waits
// for a worker. The caller takes stretches of its own work like a worker
// does, so a call ends even when every worker is busy with another call's.
class TCompressPool {
 public:
  // The pool, or nothing on a machine with one hardware thread.
  static TCompressPool* Get() {
    static TCompressPool* const pool = Make();
    return pool;
  }

  size_t Threads() const { return workers_ + 1; }

  // Compresses the stretches of Source (their ends, in order) into Outputs,
  // one each, with Own as the calling thread's compressor.
  void Run(const uint8_t* source, const std::vector<size_t>& ends, std::vector<std::vector<uint8_t>>& outputs,
           TBytePairCompressor& own) {
    TJob job{source, &ends, &outputs, 0, ends.size()};
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&job);
    }
    work_.notify_all();
    while (TakeAndRun(job, own)) {
    }
    {
      std::unique_lock lock(mutex_);
      done_.wait(lock, [&] { return job.pending == 0; });
    }
    if (job.failure) std::rethrow_exception(job.failure);
  }

 private:
  struct TJob {
    const uint8_t* source;
    const std::vector<size_t>* ends;
    std::vector<std::vector<uint8_t>>* outputs;
    size_t next;     // the next stretch to take
    size_t pending;  // stretches not yet finished
    std::exception_ptr failure = nullptr;  // the first stretch that failed
  };

  // Starts up to Workers workers, each with its compressor; as many as the
  // system lets it start.
  explicit TCompressPool(size_t workers) {
    for (size_t i = 0; i < workers; ++i) {
      try {
        std::thread([this, compressor = std::make_unique<TBytePairCompressor>()] {
          Work(*compressor);
        }).detach();
      } catch (const std::exception&) {
        break;
      }
      ++workers_;
    }
  }

  // The processors this process may run on: those of its affinity mask when
  // it has one (a process bound to fewer processors than the machine has
  // gains nothing from more workers), else those of the machine.
  static size_t UsableProcessors() {
    const size_t machine = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return machine;
    const size_t bound = static_cast<size_t>(CPU_COUNT(&set));
    return bound > 0 && (machine == 0 || bound < machine) ? bound : machine;
  }

  static TCompressPool* Make() {
    const size_t threads = std::min<size_t>(UsableProcessors(), kMaxThreads);
    if (threads < 2) return nullptr;
    std::unique_ptr<TCompressPool> pool(new TCompressPool(threads - 1));
    if (pool->workers_ == 0) return nullptr;
    made_ = pool.release();
    // A child made by fork has none of the workers, and must not inherit
    // the lock held: the fork waits for it, and both sides let it go. The
    // child's calls do their stretches themselves.
    pthread_atfork([] { made_->mutex_.lock(); }, [] { made_->mutex_.unlock(); },
                   [] { made_->mutex_.unlock(); });
    return made_;
  }

  // Takes the next stretch of Job and compresses it; false when none is
  // left to take. Job is touched after the last pending stretch is counted
  // only by its caller.
  bool TakeAndRun(TJob& job, TBytePairCompressor& compressor) {
    size_t index;
    {
      std::lock_guard lock(mutex_);
      if (job.next == job.ends->size()) return false;
      index = job.next++;
      if (job.next == job.ends->size()) queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
    }
    RunAndFinish(job, index, compressor);
    return true;
  }

  static void RunStretch(TJob& job, size_t index, TBytePairCompressor& compressor) {
    const size_t begin = index == 0 ? 0 : (*job.ends)[index - 1];
    const size_t size = (*job.ends)[index] - begin;
    std::vector<uint8_t>& out = (*job.outputs)[index];
    // Room for a stretch that hardly compresses (each block adds its table).
    out.reserve(size + size / 8);
    compressor.AppendBlocks(job.source + begin, size, out);
  }

  // A stretch that fails (out of memory) fails the whole call, in its
  // caller: a worker must neither end the program nor leave the job
  // unfinished, and the caller must not leave while workers still use it.
  void RunAndFinish(TJob& job, size_t index, TBytePairCompressor& compressor) {
    try {
      RunStretch(job, index, compressor);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!job.failure) job.failure = std::current_exception();
    }
    Finish(job);
  }

  void Finish(TJob& job) {
    bool last;
    {
      std::lock_guard lock(mutex_);
      last = --job.pending == 0;
    }
    if (last) done_.notify_all();
  }

  void Work(TBytePairCompressor& compressor) {
    for (;;) {
      TJob* job;
      size_t index;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return !queue_.empty(); });
        job = queue_.front();
        index = job->next++;
        if (job->next == job->ends->size()) queue_.pop_front();
      }
      RunAndFinish(*job, index, compressor);
    }
  }

  // A save's stream of a large scene (about 5 MB) is compressed while the
  // game waits: every processor of a usual machine takes a share, so the
  // window's thread does an eighth of it rather than a quarter.
  static constexpr size_t kMaxThreads = 8;
  static inline TCompressPool* made_ = nullptr;  // for the fork handlers
  size_t workers_ = 0;
  std::mutex mutex_;
  std::condition_variable work_;  // a job was queued
  std::condition_variable done_;  // a job's last stretch is finished
  std::deque<TJob*> queue_;       // jobs with stretches left to take
};

// Sources under this size are compressed on the calling thread alone: the
// hand-over costs more than it saves.
constexpr size_t kParallelFrom = 64 * 1024;

std::vector<uint8_t> Compress(TBytePairCompressor& compressor, const uint8_t* bytes, size_t size) {
  TCompressPool* const pool = size >= kParallelFrom ? TCompressPool::Get() : nullptr;
  if (!pool) return compressor.Run(bytes, size);
  // Stretches of whole blocks, a few for each thread so that they share
  // the work evenly, found by one pass over the block ends.
  const size_t target = std::clamp<size_t>(size / (pool->Threads() * 4), 32 * 1024, 512 * 1024);
  std::vector<size_t> ends;
  for (size_t at = 0, start = 0; at < size;) {
    at = BlockEnd(bytes, at, size);
    if (at - start >= target || at == size) {
      ends.push_back(at);
      start = at;
    }
  }
  std::vector<std::vector<uint8_t>> outputs(ends.size());
  pool->Run(bytes, ends, outputs, compressor);
  size_t total = 12;
  for (const auto& part : outputs) total += part.size();
  std::vector<uint8_t> out;
  out.reserve(total);
  TBytePairCompressor::AppendHeader(out, size);
  for (const auto& part : outputs) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace

std::unique_ptr<TMemoryStream> BytePairCompressBytes(const uint8_t* bytes, size_t size) {
  if (keptCompressorGone)
    return std::make_unique<TMemoryStream>(Compress(*std::make_unique<TBytePairCompressor>(), bytes, size));
  thread_local TKeptCompressor kept;
  return std::make_unique<TMemoryStream>(Compress(*kept.compressor, bytes, size));
}

std::unique_ptr<TMemoryStream> BytePairCompressBytesOnOneThread(const uint8_t* bytes, size_t size) {
  return std::make_unique<TMemoryStream>(std::make_unique<TBytePairCompressor>()->Run(bytes, size));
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

bool BytePairExpandBytes(const uint8_t* bytes, size_t size, TByteBuffer& out) {
  auto expander = std::make_unique<TBytePairExpander>(bytes, size);
  if (!expander->RunInto(out)) {
    // (Damaged blocks may have made the room grow far past the size of the
    // content it usually holds.)
    out.Release();
    return false;
  }
  return true;
}

std::unique_ptr<TMemoryStream> BytePairPackStream(std::unique_ptr<TMemoryStream> source, bool expand) {
  return expand ? BytePairExpandStream(std::move(source)) : BytePairCompressStream(std::move(source));
}

}  // namespace kiv
