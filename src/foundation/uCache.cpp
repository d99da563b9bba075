/*
 * Keeps loaded objects as a list of entries with use counts and lives, and frees unused entries by
 * age, by byte budget and by entry count. AddObject, ReleaseObject and SetMaxSize end in Trim, and
 * lookups never free anything. Clear moves objects still in use to a detached list, and
 * ReleaseObject frees each of them at its last release. TMemoryStreamCache fills the typed TCache
 * layer with whole-stream copies.
 */
#include "foundation/uCache.h"

#include <algorithm>

#include "foundation/uMisc_Sjis.h"

namespace kiv {

std::string TCacheBase::MakeKey(std::string_view name) const {
  // "BG.PNG" and "bg.png" share one entry because both give the same key.
  return SjisLocaleLowerCase(name);
}

uint32_t TCacheBase::KeyHash(std::string_view key) {
  return StringHash(key);
}

bool TCacheBase::BypassesCache(std::string_view name) {
  return name.find("$$$") != std::string_view::npos;
}

int32_t TCacheBase::IndexOf(std::string_view name) const {
  if (items_.empty() || BypassesCache(name)) return -1;
  std::string key = MakeKey(name);
  uint32_t hash = KeyHash(key);
  // The scan is linear; the stored hash is compared first, and the key string only on a hash
  // match.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].KeyHash == hash && items_[i].Key == key) return static_cast<int32_t>(i);
  return -1;
}

void* TCacheBase::LookupObject(std::string_view name, bool acquire, bool touch) {
  int32_t index = IndexOf(name);
  if (index < 0) return nullptr;
  TCacheListObject& item = items_[static_cast<size_t>(index)];
  // With neither flag set, this is a plain peek: no count or life changes.
  if (touch) item.Life = kFullLife;
  if (acquire || touch) ++item.HitCount;
  if (acquire) ++item.UseCount;
  return item.Object.get();
}

void* TCacheBase::AcquireCached(std::string_view name) {
  int32_t index = IndexOf(name);
  if (index < 0) return nullptr;
  TCacheListObject& item = items_[static_cast<size_t>(index)];
  ++item.UseCount;
  ++item.HitCount;
  item.Life = kFullLife;
  return item.Object.get();
}

bool TCacheBase::AddObject(TCacheListObject::TOwned& object, int64_t size, std::string_view name) {
  // All checks come before any move, so on false the caller still owns Object.
  if (!object || BypassesCache(name) || IndexOf(name) >= 0) return false;
  TCacheListObject item;
  item.Key = MakeKey(name);
  item.KeyHash = KeyHash(item.Key);
  item.Size = std::max<int64_t>(size, 0);
  item.Object = std::move(object);
  // The use count of 1 stands for the caller that added the entry, which also keeps the Trim below
  // from evicting it.
  item.UseCount = 1;
  item.HitCount = 1;
  item.Life = kFullLife;
  items_.push_back(std::move(item));
  Trim(false);
  return true;
}

bool TCacheBase::ReleaseObject(const void* object) {
  for (TCacheListObject& item : items_) {
    if (item.Object.get() != object) continue;
    // The entry stays at use count 0 until later trims age it out; this Trim may evict it at once
    // when the budget is exceeded.
    if (item.UseCount > 0) --item.UseCount;
    Trim(false);
    return true;
  }
  for (auto it = detached_.begin(); it != detached_.end(); ++it) {
    if (it->Object.get() != object) continue;
    if (--it->UseCount <= 0) detached_.erase(it);
    return true;
  }
  return false;
}

void TCacheBase::SetMaxSize(int32_t bytes) {
  budget_ = bytes;
  Trim(false);
}

void TCacheBase::Flush() {
  int32_t remembered = budget_;
  // A budget of 0 makes Trim evict unused entries, up to 256 per call, and then the old budget is
  // restored.
  SetMaxSize(0);
  SetMaxSize(remembered);
}

void TCacheBase::Clear() {
  for (TCacheListObject& item : items_)
    if (item.UseCount > 0) detached_.push_back(std::move(item));
  items_.clear();
}

int64_t TCacheBase::UnusedSize() const {
  int64_t total = 0;
  for (const TCacheListObject& item : items_)
    if (item.UseCount == 0) total += item.Size;
  return total;
}

void TCacheBase::Trim(bool force) {
  if (items_.empty()) return;

  // Ageing, then the entries whose life has run out.
  for (TCacheListObject& item : items_)
    if (item.UseCount == 0 && item.Life > 0) --item.Life;
  std::erase_if(items_, [](const TCacheListObject& item) { return item.UseCount == 0 && item.Life == 0; });

  int64_t unused = UnusedSize();
  if (!force && items_.size() < kEntryCap && unused <= budget_) return;

  // Highest life first, so that the entries asked for least recently stand
  // at the end; equal lives keep their order.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TCacheListObject& a, const TCacheListObject& b) { return a.Life > b.Life; });

  // Evict unused entries from the end until the budget holds. Walking back
  // once finds the same entries as searching for the last unused one anew
  // in every round.
  size_t evicted = 0;
  std::vector<bool> evict(items_.size(), false);
  size_t next = items_.size();
  for (int round = 0; round < kMaxEvictionsPerTrim && unused > budget_; ++round) {
    while (next > 0 && items_[next - 1].UseCount != 0) --next;
    if (next == 0) break;
    --next;
    unused -= items_[next].Size;
    evict[next] = true;
    ++evicted;
  }
  if (evicted > 0) {
    size_t index = 0;
    std::erase_if(items_, [&](const TCacheListObject&) { return evict[index++]; });
  }

  // Over the entry cap: the unused entries of lowest life are marked; the
  // next trim removes them.
  if (items_.size() >= kEntryCap) {
    size_t excess = items_.size() - kEntryCap;
    // Example: 515 entries give an excess of 3, so the last three unused entries get life 0 and
    // the erase step of the next trim drops them.
    for (size_t i = items_.size(); i > 0 && excess > 0; --i) {
      TCacheListObject& item = items_[i - 1];
      if (item.UseCount != 0) continue;
      item.Life = 0;
      --excess;
    }
  }
}

TMemoryStream* TMemoryStreamCache::GetOrLoadStream(TStream* stream, std::string_view key) {
  // Without a stream only a cached entry can be returned, because LoadObject gives nothing for a
  // null stream.
  if (!stream) return GetOrLoad(nullptr, 0, key);
  stream->Rewind();
  int64_t size = stream->Size();
  // A stream larger than a memory stream may hold is refused before GetOrLoad, so it is not
  // counted as a load.
  if (size > static_cast<int64_t>(TMemoryStream::kMaxSize)) return nullptr;
  return GetOrLoad(stream, static_cast<int32_t>(size), key);
}

std::unique_ptr<TMemoryStream> TMemoryStreamCache::LoadObject(TStream* stream, int32_t size,
                                                              const std::string&) {
  if (!stream || size < 0) return nullptr;
  auto copy = std::make_unique<TMemoryStream>();
  // A stream shorter than Size yields a shorter copy; a copy that falls short of the bytes
  // available gives nothing.
  int64_t wanted = std::min<int64_t>(size, stream->Remaining());
  if (wanted > 0 && copy->CopyFrom(*stream, wanted) != wanted) return nullptr;
  copy->Rewind();
  return copy;
}

}  // namespace kiv
