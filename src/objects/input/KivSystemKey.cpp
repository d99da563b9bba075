#include "objects/input/KivSystemKey.h"

#include "objects/input/uInputDevice.h"

namespace kiv {

void TKivSystemKey::Add(int32_t keyQuery, std::string_view actionWord, std::string_view text,
                        std::string_view parameter, std::string_view spare) {
  if (IndexOfKey(keyQuery) >= 0) return;
  items_.push_back(
      {keyQuery, std::string(actionWord), std::string(text), std::string(parameter), std::string(spare)});
}

void TKivSystemKey::Clear() {
  items_.clear();
  Locked = 0;
}

const TSystemKeyData* TKivSystemKey::FindTriggered() const {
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

}  // namespace kiv
