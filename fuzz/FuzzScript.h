// The script a fuzzed script thread reads: one text served from memory as
// "fuzz.s" for as long as the object lives. With `anyName` every file name
// gives it (a jump to another file reads it again); otherwise only "fuzz.s"
// is found.
#pragma once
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

}  // namespace kiv::fuzz
