// A copy of a text in a heap block of exactly its size, so that the address
// sanitizer reports any read past its last byte (a std::string would hide
// one behind its terminator).
#pragma once
#include <cstring>
#include <memory>
#include <string_view>

namespace kiv::test {

class TExactText {
 public:
  explicit TExactText(std::string_view text)
      : size_(text.size()), bytes_(new char[text.size() == 0 ? 1 : text.size()]) {
    if (size_ != 0) std::memcpy(bytes_.get(), text.data(), size_);
  }
  std::string_view View() const { return std::string_view(bytes_.get(), size_); }
  operator std::string_view() const { return View(); }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

}  // namespace kiv::test
