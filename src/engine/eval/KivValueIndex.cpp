#include "engine/eval/KivValueIndex.h"

namespace kiv {

uint32_t TValueIndex::Hash(uint16_t level, std::string_view foldedName) {
  // FNV-1a over the level and the name, then a final mix so that similar
  // names ("v1", "v2", ...) spread over the whole table.
  uint32_t h = 2166136261u;
  h = (h ^ (level & 0xFFu)) * 16777619u;
  h = (h ^ (level >> 8)) * 16777619u;
  for (char c : foldedName) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

void TValueIndex::Insert(uint32_t hash, int position) {
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  size_t i = hash & mask_;
  while (slots_[i].position >= 0) i = (i + 1) & mask_;
  slots_[i] = {position, hash};
  ++size_;
}

void TValueIndex::Erase(uint32_t hash, int position) {
  if (size_ == 0) return;
  size_t i = hash & mask_;
  while (slots_[i].position != position) {
    if (slots_[i].position < 0) return;
    i = (i + 1) & mask_;
  }
  // Backward-shift deletion: pull later entries of the probe run into the
  // gap whenever the gap lies between their home slot and where they are.
  size_t gap = i;
  for (size_t j = (gap + 1) & mask_; slots_[j].position >= 0; j = (j + 1) & mask_) {
    size_t home = slots_[j].hash & mask_;
    bool movable = gap <= j ? (home <= gap || home > j) : (home <= gap && home > j);
    if (movable) {
      slots_[gap] = slots_[j];
      gap = j;
    }
  }
  slots_[gap] = Slot{};
  --size_;
}

void TValueIndex::ShiftDown(int first, int count) {
  if (count <= 0) return;
  for (Slot& slot : slots_)
    if (slot.position >= first + count) slot.position -= count;
}

void TValueIndex::Clear() {
  slots_.clear();
  mask_ = 0;
  size_ = 0;
}

void TValueIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  size_t capacity = old.empty() ? 16 : old.size() * 2;
  slots_.assign(capacity, Slot{});
  mask_ = capacity - 1;
  for (const Slot& slot : old) {
    if (slot.position < 0) continue;
    size_t i = slot.hash & mask_;
    while (slots_[i].position >= 0) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
}

}  // namespace kiv
