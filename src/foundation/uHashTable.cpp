#include "foundation/uHashTable.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/DataFormatConstants.h"
#include "foundation/FoundationTexts.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

using hash_table_texts::kWrongHeaderMessage;
using hash_table_texts::kWrongSizeMessage;

THashTable::THashTable(int32_t BucketCount)
    : bucketCount_(std::max(BucketCount, 1)), buckets_(static_cast<size_t>(bucketCount_)) {}

void THashTable::Clear() {
  for (auto& bucket : buckets_) bucket.clear();
  entries_.clear();
  names_.clear();
  data_.clear();
  count_ = 0;
  recent_.Clear();
}

uint32_t THashTable::SecondHash(std::string_view Name) {
  uint32_t hash = 0;
  for (size_t i = 1; i <= Name.size(); ++i)
    hash += static_cast<uint8_t>(Name[i - 1]) * static_cast<uint32_t>((i ^ 231) & 255);
  return hash;
}

int32_t THashTable::FindEntry(const std::string& lowered) {
  const int32_t cached = recent_.Get(lowered, -1);
  if (cached >= 0) return cached;
  // The hash is taken unsigned: a long name's wrapped sum still picks a
  // bucket inside the table.
  const auto& bucket = buckets_[StringHash(lowered) % static_cast<uint32_t>(bucketCount_)];
  const uint32_t second = SecondHash(lowered);
  for (int32_t index : bucket) {
    const TEntry& entry = entries_[static_cast<size_t>(index)];
    if ((entry.secondHash == second || entry.secondHash == kUnknownSecondHash) && NameOf(entry) == lowered) {
      recent_.Put(lowered, index);
      return index;
    }
  }
  return -1;
}

bool THashTable::Add(std::string_view Name, const void* Data, size_t Size) {
  if (Name.size() > 0xFFFF) return false;
  const std::string lowered = SjisLowerCase(Name);
  const auto* bytes = static_cast<const uint8_t*>(Data);
  const int32_t index = FindEntry(lowered);
  if (index >= 0) {
    TEntry& entry = entries_[static_cast<size_t>(index)];
    if (static_cast<int64_t>(Size) > entry.size || entry.sharesOffset) {
      // Writing in place would run into the next blob (or onto one that
      // starts at the same place): move this one to the end of the data.
      if (data_.size() + Size > TMemoryStream::kMaxSize) return false;
      entry.offset = static_cast<int64_t>(data_.size());
      entry.size = static_cast<int64_t>(Size);
      entry.sharesOffset = false;
      data_.resize(data_.size() + Size);
    }
    if (Size > 0) std::memcpy(data_.data() + entry.offset, bytes, Size);
    return true;
  }
  if (count_ >= kMaxEntries) return false;
  if (data_.size() + Size > TMemoryStream::kMaxSize) return false;
  const uint32_t bucket = StringHash(lowered) % static_cast<uint32_t>(bucketCount_);
  entries_.push_back({names_.size(), lowered.size(), static_cast<int64_t>(data_.size()),
                      static_cast<int64_t>(Size), SecondHash(lowered)});
  names_ += lowered;
  buckets_[bucket].push_back(static_cast<int32_t>(entries_.size() - 1));
  if (Size > 0) data_.insert(data_.end(), bytes, bytes + Size);
  ++count_;
  return true;
}

std::optional<std::span<const uint8_t>> THashTable::Find(std::string_view Name) {
  const int32_t index = FindEntry(SjisLowerCase(Name));
  if (index < 0) return std::nullopt;
  const TEntry& entry = entries_[static_cast<size_t>(index)];
  return std::span<const uint8_t>(data_.data() + entry.offset, static_cast<size_t>(entry.size));
}

bool THashTable::Read(std::string_view Name, void* Buffer, size_t Size) {
  const auto blob = Find(Name);
  if (!blob) return false;
  if (!Buffer || Size == 0) return true;
  if (blob->size() < Size) return false;
  std::memcpy(Buffer, blob->data(), Size);
  return true;
}

bool THashTable::LoadFromFile(const std::string& FileName) {
  TMemoryStream file;
  if (!file.LoadFromFile(FileName)) return false;
  return LoadFromStream(&file);
}

namespace {

struct THashFileHeader {
  bool hasSecondHash = false;  // "HashVer1.3"
  uint32_t bucketCount = 0, entryCount = 0, dataSize = 0, bodySize = 0;
};

// Reads the 32-byte header at the stream's position. Raises EHashTableError
// for a wrong version text or a bucket count other than Buckets; false when
// the stream is cut short or the counts cannot belong to a loadable file.
bool ReadHashFileHeader(TStream& stream, int32_t buckets, THashFileHeader& header) {
  char version[kHashFileVersionSize];
  if (stream.Read(version, sizeof version) != sizeof version) return false;
  // The version text ends at its first zero byte and is compared lowered.
  const std::string text = SjisLowerCase(std::string_view(version, strnlen(version, sizeof version)));
  const bool v12 = text == SjisAsciiLowerCase(kHashFileVersion12);
  header.hasSecondHash = text == SjisAsciiLowerCase(kHashFileVersion13);
  if (!v12 && !header.hasSecondHash) throw EHashTableError(kWrongHeaderMessage);
  if (!stream.ReadU32(header.bucketCount) || !stream.ReadU32(header.entryCount) ||
      !stream.ReadU32(header.dataSize) || !stream.ReadU32(header.bodySize))
    return false;
  if (header.bucketCount != static_cast<uint32_t>(buckets)) throw EHashTableError(kWrongSizeMessage);
  if (header.entryCount > static_cast<uint32_t>(THashTable::kMaxEntries)) return false;
  return static_cast<int64_t>(header.bodySize) <= stream.Remaining();
}

}  // namespace

bool THashTable::CheckFileHeader(TStream* Stream, int32_t BucketCount) {
  THashFileHeader header;
  return Stream && ReadHashFileHeader(*Stream, BucketCount, header);
}

bool THashTable::LoadFromStream(TStream* Stream) {
  Clear();
  if (!Stream) return false;
  THashFileHeader header;
  if (!ReadHashFileHeader(*Stream, bucketCount_, header)) return false;

  auto stored = std::make_unique<TMemoryStream>();
  if (!stored->SetSize(header.bodySize) || Stream->Read(stored->Memory(), header.bodySize) != header.bodySize)
    return false;
  ScrambleBuffer(stored->Memory(), header.bodySize, true, kHashFileSeed);
  auto body = BytePairPackStream(std::move(stored), true);
  if (!body || !LoadBody(*body, header.hasSecondHash, header.entryCount, header.dataSize)) {
    Clear();
    return false;
  }
  return true;
}

bool THashTable::LoadBody(TMemoryStream& body, bool hasSecondHash, uint32_t entryCount, uint32_t dataSize) {
  // Parsed straight from the bytes: a table of a large pack holds tens of
  // thousands of entries, and every game start loads one per pack.
  const uint8_t* bytes = body.Memory();
  const size_t end = static_cast<size_t>(body.Size());
  size_t at = static_cast<size_t>(std::min<int64_t>(body.Position(), body.Size()));
  auto has = [&](size_t count) { return end - at >= count; };

  entries_.reserve(entryCount);
  names_.reserve(end - at > dataSize ? end - at - dataSize : 0);
  for (auto& bucket : buckets_) {
    if (!has(2)) return false;
    const uint16_t n = GetU16(bytes + at);
    at += 2;
    bucket.reserve(n);
    for (uint16_t i = 0; i < n; ++i) {
      if (entries_.size() >= entryCount || !has(2)) return false;
      const uint16_t length = GetU16(bytes + at);
      at += 2;
      if (!has(size_t(length) + 8)) return false;
      TEntry entry;
      entry.nameStart = names_.size();
      entry.nameLength = length;
      names_.append(reinterpret_cast<const char*>(bytes + at), length);
      at += length;
      const uint64_t offset = GetU64(bytes + at);
      at += 8;
      if (offset > dataSize) return false;
      entry.offset = static_cast<int64_t>(offset);
      entry.size = 0;
      if (hasSecondHash) {
        if (!has(4)) return false;
        entry.secondHash = GetU32(bytes + at);
        at += 4;
      } else {
        entry.secondHash = SecondHash(NameOf(entry));
      }
      bucket.push_back(static_cast<int32_t>(entries_.size()));
      entries_.push_back(entry);
    }
  }
  if (entries_.size() != entryCount) return false;
  if (!has(dataSize)) return false;
  data_.assign(bytes + at, bytes + at + dataSize);
  count_ = static_cast<int32_t>(entryCount);

  // The file keeps no blob sizes: a blob runs up to the next blob's offset
  // (blobs lie back to back in order of addition), the last to the end.
  // One bit per data byte marks where blobs start (a second bit where more
  // than one does), so each entry finds the next start by scanning words.
  const size_t words = (size_t(dataSize) >> 6) + 1;  // bits 0..dataSize
  std::vector<uint64_t> starts(words, 0), shared(words, 0);
  for (const TEntry& entry : entries_) {
    const size_t bit = static_cast<size_t>(entry.offset);
    const uint64_t mask = uint64_t{1} << (bit & 63);
    if (starts[bit >> 6] & mask) shared[bit >> 6] |= mask;
    starts[bit >> 6] |= mask;
  }
  for (TEntry& entry : entries_) {
    const size_t bit = static_cast<size_t>(entry.offset);
    size_t next = dataSize;
    size_t word = (bit + 1) >> 6;
    uint64_t pending = word < words ? starts[word] & (~uint64_t{0} << ((bit + 1) & 63)) : 0;
    while (true) {
      if (pending) {
        next = std::min<size_t>((word << 6) + size_t(std::countr_zero(pending)), dataSize);
        break;
      }
      if (++word >= words) break;
      pending = starts[word];
    }
    entry.size = static_cast<int64_t>(next) - entry.offset;
    entry.sharesOffset = (shared[bit >> 6] >> (bit & 63)) & 1;
  }
  return true;
}

bool THashTable::SaveToStream(TStream* Stream) const {
  if (!Stream) return false;
  auto body = std::make_unique<TMemoryStream>();
  for (const auto& bucket : buckets_) {
    body->WriteU16(static_cast<uint16_t>(bucket.size()));
    for (int32_t index : bucket) {
      const TEntry& entry = entries_[static_cast<size_t>(index)];
      if (!WriteWordStringToStream(body.get(), std::string(NameOf(entry)))) return false;
      // An empty blob is stored at the end of the data, where no other
      // blob starts, so that it reads back empty instead of taking the size
      // of the blob added after it.
      const int64_t offset = entry.size == 0 ? static_cast<int64_t>(data_.size()) : entry.offset;
      body->WriteU64(static_cast<uint64_t>(offset));
      body->WriteU32(entry.secondHash);
    }
  }
  if (!data_.empty()) body->Write(data_.data(), data_.size());
  // A body the expander refuses could never be loaded again.
  if (body->Size() > static_cast<int64_t>(kBytePairMaxExpandedSize)) return false;

  auto packed = BytePairPackStream(std::move(body), false);
  if (!packed) return false;
  const auto packedSize = static_cast<uint32_t>(packed->Size());
  ScrambleBuffer(packed->Memory(), packedSize, false, kHashFileSeed);

  char version[kHashFileVersionSize] = {};
  std::memcpy(version, kHashFileVersion13, sizeof kHashFileVersion13 - 1);
  return Stream->Write(version, sizeof version) == sizeof version &&
         Stream->WriteU32(static_cast<uint32_t>(bucketCount_)) &&
         Stream->WriteU32(static_cast<uint32_t>(count_)) &&
         Stream->WriteU32(static_cast<uint32_t>(data_.size())) && Stream->WriteU32(packedSize) &&
         Stream->Write(packed->Memory(), packedSize) == packedSize;
}

}  // namespace kiv
