#include "foundation/uHashTable.h"

#include <algorithm>
#include <cstring>

#include "foundation/DataFormatConstants.h"
#include "foundation/FoundationTexts.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

using hash_table_texts::kWrongHeaderMessage;
using hash_table_texts::kWrongSizeMessage;

THashTable::THashTable(int32_t BucketCount)
    : bucketCount_(std::max(BucketCount, 1)), buckets_(static_cast<size_t>(bucketCount_)) {}

void THashTable::Clear() {
  for (auto& bucket : buckets_) bucket.clear();
  entries_.clear();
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
    if ((entry.secondHash == second || entry.secondHash == kUnknownSecondHash) && entry.name == lowered) {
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
  entries_.push_back(
      {lowered, static_cast<int64_t>(data_.size()), static_cast<int64_t>(Size), SecondHash(lowered)});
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

bool THashTable::LoadFromFile(const std::filesystem::path& FileName) {
  TMemoryStream file;
  if (!file.LoadFromFile(FileName)) return false;
  return LoadFromStream(&file);
}

bool THashTable::LoadFromStream(TStream* Stream) {
  Clear();
  if (!Stream) return false;
  char version[kHashFileVersionSize];
  uint32_t bucketCount = 0, entryCount = 0, dataSize = 0, bodySize = 0;
  if (Stream->Read(version, sizeof version) != sizeof version) return false;
  // The version text ends at its first zero byte and is compared lowered.
  const std::string text = SjisLowerCase(std::string_view(version, strnlen(version, sizeof version)));
  const bool v12 = text == SjisAsciiLowerCase(kHashFileVersion12);
  const bool v13 = text == SjisAsciiLowerCase(kHashFileVersion13);
  if (!v12 && !v13) throw EHashTableError(kWrongHeaderMessage);
  if (!Stream->ReadU32(bucketCount) || !Stream->ReadU32(entryCount) || !Stream->ReadU32(dataSize) ||
      !Stream->ReadU32(bodySize))
    return false;
  if (bucketCount != static_cast<uint32_t>(bucketCount_)) throw EHashTableError(kWrongSizeMessage);
  if (entryCount > static_cast<uint32_t>(kMaxEntries)) return false;
  if (static_cast<int64_t>(bodySize) > Stream->Remaining()) return false;

  auto stored = std::make_unique<TMemoryStream>();
  if (!stored->SetSize(bodySize) || Stream->Read(stored->Memory(), bodySize) != bodySize) return false;
  ScrambleBuffer(stored->Memory(), bodySize, true, kHashFileSeed);
  auto body = BytePairPackStream(std::move(stored), true);
  if (!body || !LoadBody(*body, v13, entryCount, dataSize)) {
    Clear();
    return false;
  }
  return true;
}

bool THashTable::LoadBody(TMemoryStream& body, bool hasSecondHash, uint32_t entryCount, uint32_t dataSize) {
  for (auto& bucket : buckets_) {
    uint16_t n = 0;
    if (!body.ReadU16(n)) return false;
    for (uint16_t i = 0; i < n; ++i) {
      if (entries_.size() >= entryCount) return false;
      TEntry entry;
      uint64_t offset = 0;
      if (!ReadWordStringFromStream(&body, entry.name) || !body.ReadU64(offset)) return false;
      if (offset > dataSize) return false;
      entry.offset = static_cast<int64_t>(offset);
      entry.size = 0;
      if (hasSecondHash) {
        if (!body.ReadU32(entry.secondHash)) return false;
      } else {
        entry.secondHash = SecondHash(entry.name);
      }
      bucket.push_back(static_cast<int32_t>(entries_.size()));
      entries_.push_back(std::move(entry));
    }
  }
  if (entries_.size() != entryCount) return false;
  if (static_cast<int64_t>(dataSize) > body.Remaining()) return false;
  data_.resize(dataSize);
  if (dataSize > 0 && body.Read(data_.data(), dataSize) != dataSize) return false;
  count_ = static_cast<int32_t>(entryCount);

  // The file keeps no blob sizes: a blob runs up to the next blob's offset
  // (blobs lie back to back in order of addition), the last to the end.
  std::vector<int64_t> offsets;
  offsets.reserve(entries_.size());
  for (const auto& entry : entries_) offsets.push_back(entry.offset);
  std::sort(offsets.begin(), offsets.end());
  for (auto& entry : entries_) {
    const auto [first, next] = std::equal_range(offsets.begin(), offsets.end(), entry.offset);
    entry.size = (next == offsets.end() ? static_cast<int64_t>(dataSize) : *next) - entry.offset;
    entry.sharesOffset = next - first > 1;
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
      if (!WriteWordStringToStream(body.get(), entry.name)) return false;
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
