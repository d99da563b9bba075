// What the script fuzz targets share: the script a fuzzed script thread
// reads, and the fuzzer's bytes taken one at a time to build it.
//
// The script a fuzzed script thread reads: one text served from memory as
// "fuzz.s" for as long as the object lives. With `anyName` every file name
// gives it (a jump to another file reads it again); otherwise only "fuzz.s"
// is found.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/reader/KivReaderSource.h"

namespace kiv::fuzz {

class TFuzzScript {
 public:
  TFuzzScript(std::string text, bool anyName) : text_(std::move(text)) {
    SetScriptFileSource([this, anyName](std::string_view name, std::string& resolved, std::string* bytes) {
      if (!anyName && name != "fuzz.s") return false;
      resolved = "fuzz.s";
      if (bytes) *bytes = text_;
      return true;
    });
  }
  ~TFuzzScript() { SetScriptFileSource(nullptr); }
  TFuzzScript(const TFuzzScript&) = delete;
  TFuzzScript& operator=(const TFuzzScript&) = delete;

 private:
  std::string text_;
};

// The fuzzer's input as a sequence of choices; past its end every choice is
// the first.
class TByteSource {
 public:
  TByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  template <size_t N>
  const char* Pick(const char* const (&choices)[N]) {
    return choices[Next() % N];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace kiv::fuzz
