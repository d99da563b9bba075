/*
 * Keeps a fixed vector of slots. IndexOf scans every slot, so each lookup costs the whole
 * capacity. Put reuses the slot of a known key, or else takes the slot at next_, which then
 * advances round-robin.
 */
#include "foundation/uMisc_StringCache.h"

#include <algorithm>

#include "foundation/uMisc_Sjis.h"

namespace kiv {

TStringCache::TStringCache(int32_t Capacity)
    : capacity_(std::max<int32_t>(Capacity, 1)), slots_(static_cast<size_t>(capacity_)) {}

int32_t TStringCache::IndexOf(std::string_view Key) const {
  if (Key.empty()) return -1;
  const uint32_t hash = StringHash(Key);
  for (int32_t i = 0; i < capacity_; ++i) {
    const TSlot& slot = slots_[static_cast<size_t>(i)];
    // An emptied slot holds an empty key, which IndexOf never searches for, so an emptied slot
    // never matches.
    if (slot.hash == hash && slot.key == Key) return i;
  }
  return -1;
}

int32_t TStringCache::Get(std::string_view Key, int32_t Default) const {
  const int32_t index = IndexOf(Key);
  return index < 0 ? Default : slots_[static_cast<size_t>(index)].value;
}

void TStringCache::Put(std::string_view Key, int32_t Value) {
  int32_t index = IndexOf(Key);
  // With capacity 3, putting a, b and c fills slots 0 to 2, and putting d then overwrites slot 0,
  // dropping a.
  if (index < 0) {
    index = next_;
    next_ = (next_ + 1) % capacity_;
  }
  TSlot& slot = slots_[static_cast<size_t>(index)];
  slot.value = Value;
  slot.key.assign(Key);
  slot.hash = StringHash(Key);
}

void TStringCache::Remove(std::string_view Key) {
  const int32_t index = IndexOf(Key);
  if (index >= 0) slots_[static_cast<size_t>(index)] = TSlot{};
}

void TStringCache::Clear() {
  for (TSlot& slot : slots_) slot = TSlot{};
}

}  // namespace kiv
