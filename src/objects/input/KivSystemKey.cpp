/*
 * Keeps the thread's key bindings in the order they were added, at most one per key query, and
 * asks the input device for the first that fires. Saving writes the lock and every binding.
 * Loading rebuilds the list through Add, so a repeated key query in the data keeps its first
 * binding, and any short read clears the whole list. TakeOver moves a loaded list into this one
 * while the device pointer stays.
 */
#include "objects/input/KivSystemKey.h"

#include "foundation/uMisc_Stream.h"
#include "objects/input/uInputDevice.h"

namespace kiv {

namespace {

// The smallest stored binding: its key query and four empty texts.
constexpr int64_t kMinBindingSize = 4 + 4 * 2;

}  // namespace

void TKivSystemKey::Add(int32_t keyQuery, std::string_view actionWord, std::string_view text,
                        std::string_view parameter, std::string_view spare) {
  if (IndexOfKey(keyQuery) >= 0) return;
  items_.push_back(
      {keyQuery, std::string(actionWord), std::string(text), std::string(parameter), std::string(spare)});
}

void TKivSystemKey::Remove(int32_t keyQuery) {
  // IndexOfKey answers -1 for an absent key query, and Delete's range check turns that into
  // nothing.
  Delete(IndexOfKey(keyQuery));
}

void TKivSystemKey::Delete(int32_t position) {
  if (position < 0 || position >= Count()) return;
  items_.erase(items_.begin() + position);
}

void TKivSystemKey::Clear() {
  items_.clear();
  Locked = 0;
}

const TSystemKeyData* TKivSystemKey::FindTriggered() const {
  // While locked the device is not even asked. When several bindings fire in one poll, only the
  // earliest added is returned this frame.
  if (Locked || !input_) return nullptr;
  for (const TSystemKeyData& item : items_)
    if (input_->TestKey(item.KeyQuery)) return &item;
  return nullptr;
}

int32_t TKivSystemKey::IndexOfKey(int32_t keyQuery) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].KeyQuery == keyQuery) return static_cast<int32_t>(i);
  return -1;
}

const TSystemKeyData* TKivSystemKey::GetItem(int32_t position) const {
  if (position < 0 || position >= Count()) return nullptr;
  return &items_[size_t(position)];
}

bool TKivSystemKey::SaveToStream(TStream& stream) const {
  bool ok = stream.WriteU8(Locked) && stream.WriteU32(static_cast<uint32_t>(items_.size()));
  for (const TSystemKeyData& item : items_) {
    ok = ok && stream.WriteI32(item.KeyQuery) && WriteWordStringToStream(&stream, item.ActionWord) &&
         WriteWordStringToStream(&stream, item.Text) && WriteWordStringToStream(&stream, item.Parameter) &&
         WriteWordStringToStream(&stream, item.Spare);
  }
  return ok;
}

void TKivSystemKey::TakeOver(TKivSystemKey& Loaded) {
  // Taking over from itself would swap with itself and then let Clear empty this list.
  if (&Loaded == this) return;
  items_.swap(Loaded.items_);
  // The lock is copied before Loaded.Clear sets Loaded's back to 0.
  Locked = Loaded.Locked;
  Loaded.Clear();
}

bool TKivSystemKey::LoadFromStream(TStream& stream) {
  Clear();
  uint8_t locked = 0;
  uint32_t count = 0;
  bool ok = stream.ReadU8(locked) && stream.ReadU32(count);
  // A count the rest of the data cannot hold is damage, not a list to
  // read item by item.
  ok = ok && count <= stream.Remaining() / kMinBindingSize;
  // With 30 bytes left after the count, at most 30 / 12 = 2 bindings pass the check above. A count
  // of 3 fails before any item is read.
  for (uint32_t i = 0; ok && i < count; ++i) {
    TSystemKeyData item;
    ok = stream.ReadI32(item.KeyQuery) && ReadWordStringFromStream(&stream, item.ActionWord) &&
         ReadWordStringFromStream(&stream, item.Text) && ReadWordStringFromStream(&stream, item.Parameter) &&
         ReadWordStringFromStream(&stream, item.Spare);
    // Add drops a repeated key query, so Count can end below the stored count.
    if (ok) Add(item.KeyQuery, item.ActionWord, item.Text, item.Parameter, item.Spare);
  }
  if (!ok) {
    Clear();
    return false;
  }
  // The lock is set only after every item is read, because Clear at the start and on failure
  // resets it to 0.
  Locked = locked;
  return true;
}

}  // namespace kiv
