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
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzTrace.h"
#include "engine/reader/KivReaderSource.h"
#include "foundation/SystemConfigLib.h"

namespace kiv::fuzz {

class TFuzzScript {
 public:
  TFuzzScript(std::string text, bool anyName) : text_(std::move(text)) {
    Trace("script", text_);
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

// A script thread draws its scene into canvases of the screen's size as it
// is set up and at every frame. A small screen shows every fault of the
// statements as well as a large one, at a fraction of the cost.
inline void UseSmallScreen() {
  SystemSettings.ScreenWidth = 64;
  SystemSettings.ScreenHeight = 48;
}

// The pieces joined in the order written. The elements of a braced list are
// made left to right, which the operands of `a() + b()` and the arguments
// of a call are not (clang and g++ take them in opposite orders): a line
// built from several choices goes through here, so that the same bytes make
// the same script under both compilers.
inline std::string Cat(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

}  // namespace kiv::fuzz
