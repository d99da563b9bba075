// A fixed ring of recent key-to-integer answers. A new key takes the next
// slot round-robin, whatever was read last; lookups compare the key hash
// before the key.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TStringCache {
 public:
  // A capacity below 1 is taken as 1.
  explicit TStringCache(int32_t Capacity);

  // The slot of Key, or -1 (always -1 for an empty key).
  int32_t IndexOf(std::string_view Key) const;
  int32_t Get(std::string_view Key, int32_t Default) const;
  void Put(std::string_view Key, int32_t Value);
  // Empties the key's slot; the next slot to take does not change.
  void Remove(std::string_view Key);
  void Clear();

  int32_t Capacity() const { return capacity_; }

 private:
  struct TSlot {
    int32_t value = 0;
    std::string key;
    uint32_t hash = 0;
  };

  int32_t capacity_;
  std::vector<TSlot> slots_;
  int32_t next_ = 0;
};

}  // namespace kiv
