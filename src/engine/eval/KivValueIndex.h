// The name index of a variable table: an open-addressing hash table from
// (call level, lower-cased name) to the variable's list position, so that a
// lookup costs the same with ten variables or ten thousand. The table keeps
// positions only; the caller compares the keys of candidate positions.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace kiv {

class TValueIndex {
 public:
  static uint32_t Hash(uint16_t level, std::string_view foldedName);

  // The first position with this hash for which `matches(position)` holds;
  // -1 when none.
  template <class Matches>
  int Find(uint32_t hash, Matches matches) const {
    if (size_ == 0) return -1;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.position < 0) return -1;
      if (slot.hash == hash && matches(slot.position)) return slot.position;
    }
  }

  void Insert(uint32_t hash, int position);
  // Removes the entry of this position (no effect when it is not indexed).
  void Erase(uint32_t hash, int position);
  // After the list lost the entries [first, first + count): positions behind
  // them move down by `count`.
  void ShiftDown(int first, int count);
  void Clear();
  size_t Size() const { return size_; }

 private:
  struct Slot {
    int32_t position = -1;
    uint32_t hash = 0;
  };
  void Grow();

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace kiv
