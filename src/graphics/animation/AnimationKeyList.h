// The keys of an animation layer with a compact index of their times, and
// what the player needs to know of them all.
//
// A layer's keys are 92-byte records, and the search for the key in force
// at a clock reads one time from each of them: after a frame's drawing has
// pushed them out of the cache, that is one wait for memory a key. The
// index keeps the times side by side (16 to a cache line), so the search
// reads a line or two and the evaluation then reads only the keys it uses.
//
// The list reads like a std::vector of keys. Every way of reaching a key
// for writing (a non-const element, iterator or pointer, resizing,
// assignment) marks the index stale, and the next search rebuilds it; a
// read through a const list leaves it as it is. So code that edits keys
// needs nothing more, provided it does not keep a writable key reference
// across a search of the same layer and write through it afterwards.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "graphics/animation/AnimationKey.h"

namespace kiv {

class TABMPKeyList {
 public:
  using value_type = TABMPKey;
  using size_type = size_t;
  using iterator = std::vector<TABMPKey>::iterator;
  using const_iterator = std::vector<TABMPKey>::const_iterator;

  TABMPKeyList() = default;
  TABMPKeyList(std::initializer_list<TABMPKey> Keys) : keys_(Keys) {}
  explicit TABMPKeyList(std::vector<TABMPKey> Keys) : keys_(std::move(Keys)) {}
  // A copy has the same keys, so it keeps the stamp; a list moved from has
  // lost its keys, so it gets a new one.
  TABMPKeyList(const TABMPKeyList&) = default;
  TABMPKeyList& operator=(const TABMPKeyList&) = default;
  TABMPKeyList(TABMPKeyList&& List) noexcept
      : keys_(std::move(List.keys_)),
        times_(std::move(List.times_)),
        stale_(List.stale_),
        ascending_(List.ascending_),
        nestedOrRandom_(List.nestedOrRandom_),
        stamp_(List.stamp_) {
    List.Edit();
  }
  TABMPKeyList& operator=(TABMPKeyList&& List) noexcept {
    if (this == &List) return *this;
    keys_ = std::move(List.keys_);
    times_ = std::move(List.times_);
    stale_ = List.stale_;
    ascending_ = List.ascending_;
    nestedOrRandom_ = List.nestedOrRandom_;
    stamp_ = List.stamp_;
    List.Edit();
    return *this;
  }
  TABMPKeyList& operator=(std::initializer_list<TABMPKey> Keys) {
    Edit() = Keys;
    return *this;
  }
  TABMPKeyList& operator=(std::vector<TABMPKey> Keys) {
    Edit() = std::move(Keys);
    return *this;
  }

  // Reading.
  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const TABMPKey& operator[](size_t Index) const { return keys_[Index]; }
  const TABMPKey* data() const { return keys_.data(); }
  const_iterator begin() const { return keys_.begin(); }
  const_iterator end() const { return keys_.end(); }
  const TABMPKey& front() const { return keys_.front(); }
  const TABMPKey& back() const { return keys_.back(); }

  // Writing: each of these leaves the index to be rebuilt.
  TABMPKey& operator[](size_t Index) { return Edit()[Index]; }
  TABMPKey* data() { return Edit().data(); }
  iterator begin() { return Edit().begin(); }
  iterator end() { return Edit().end(); }
  TABMPKey& front() { return Edit().front(); }
  TABMPKey& back() { return Edit().back(); }
  void resize(size_t Count) { Edit().resize(Count); }
  void clear() { Edit().clear(); }
  void push_back(const TABMPKey& Key) { Edit().push_back(Key); }
  iterator insert(const_iterator At, const TABMPKey& Key) { return Edit().insert(At, Key); }
  iterator erase(const_iterator At) { return Edit().erase(At); }

  // The index of the last key whose time is at or below C, searched from
  // the end so that times that decrease (a damaged file) still give a
  // defined key; -1 before every key or without keys. Key times are 32-bit:
  // a C beyond them is above or below every key.
  int32_t AtOrBelow(int64_t C) const {
    const int32_t* first = Times();
    const int32_t* time = first + keys_.size();
    if (time == first || C < INT32_MIN) return -1;
    if (C >= INT32_MAX) return static_cast<int32_t>(keys_.size()) - 1;
    const int32_t c = static_cast<int32_t>(C);
    do {
      --time;
      if (*time <= c) return static_cast<int32_t>(time - first);
    } while (time != first);
    return -1;
  }

  // The same index, tried first at Hint and the key after it: a clock
  // mostly stays in the key it was in or moves on to the next, so a caller
  // that hands in the key found last time mostly finds the answer in two
  // comparisons. Any Hint gives the same index as AtOrBelow(C): the shortcut
  // holds only while the times never decrease, and a miss, a Hint outside
  // the keys or times out of order fall back to the full search.
  int32_t AtOrBelow(int64_t C, int32_t Hint) const {
    const int32_t* time = Times();
    const int32_t count = static_cast<int32_t>(keys_.size());
    if (ascending_ && Hint >= 0 && Hint < count && C >= INT32_MIN && C < INT32_MAX) {
      const int32_t c = static_cast<int32_t>(C);
      // With times that never decrease, every key after the first one
      // above c is above c too.
      if (time[Hint] <= c) {
        if (Hint + 1 == count || time[Hint + 1] > c) return Hint;
        if (Hint + 2 == count || time[Hint + 2] > c) return Hint + 1;
      }
    }
    return AtOrBelow(C);
  }

  // Whether a key nests an animation (kind 7) or draws random numbers
  // (TABMPKey::DrawsRandom); found with the times.
  bool AnyNestedOrRandom() const {
    if (stale_) Rebuild();
    return nestedOrRandom_;
  }

  // A number that no other state of any key list has had: every way of
  // reaching a key for writing gives the list a new one. A caller that
  // keeps a search's answer with the stamp knows, while the stamp is the
  // same, that the keys are too.
  uint64_t Stamp() const { return stamp_; }

  // The key times in key order (rebuilt first when stale), for a caller
  // that asks the processor for them ahead of a search.
  const int32_t* Times() const {
    if (stale_) Rebuild();
    return times_.data();
  }

 private:
  std::vector<TABMPKey>& Edit() {
    stale_ = true;
    stamp_ = NewStamp();
    return keys_;
  }
  static uint64_t NewStamp() {
    // Key lists may be loaded on more than one thread.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  void Rebuild() const {
    times_.resize(keys_.size());
    ascending_ = true;
    nestedOrRandom_ = false;
    for (size_t i = 0; i < keys_.size(); ++i) {
      times_[i] = keys_[i].Time;
      if (keys_[i].Kind == 7 || keys_[i].DrawsRandom()) nestedOrRandom_ = true;
      if (i > 0 && times_[i] < times_[i - 1]) ascending_ = false;
    }
    stale_ = false;
  }

  std::vector<TABMPKey> keys_;
  mutable std::vector<int32_t> times_;
  mutable bool stale_ = true;
  // No time below the one before it (set with the times).
  mutable bool ascending_ = true;
  mutable bool nestedOrRandom_ = false;
  uint64_t stamp_ = NewStamp();
};

}  // namespace kiv
