// A string builder that grows its buffer in 128-byte steps, so that texts
// can be built a character at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

class TStringWriter {
 public:
  static constexpr int32_t kStep = 128;

  TStringWriter();

  // Length 0, capacity back to 128.
  void Clear();
  // Capacity := (max(N, 0) div 128 + 1) x 128, kept above the length; the
  // buffer may grow or shrink.
  void SetCapacity(int32_t N);
  void Append(std::string_view S);
  // Appends a zero-terminated byte buffer (nothing for a null pointer).
  void AppendChars(const char* P);

  // The bytes written so far.
  std::string GetText() const { return std::string(View()); }
  std::string_view View() const { return std::string_view(buffer_.data(), static_cast<size_t>(length_)); }
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }

 private:
  std::string buffer_;  // its size is the capacity
  int32_t capacity_ = 0;
  int32_t length_ = 0;
};

}  // namespace kiv
