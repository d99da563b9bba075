// What a fuzz target made of its input, and what came of it, written out on
// request: when the environment variable KIV_FUZZ_TRACE names a file, each
// trace is appended to it. Two builds (g++ and clang) or two runs in another
// order give the same file for the same inputs exactly when they made the
// same scripts of the bytes and got the same results from them.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kiv::fuzz {

// The file traces go to; nullptr when none is asked for.
inline const char* TraceFile() {
  static const char* const file = [] {
    const char* name = std::getenv("KIV_FUZZ_TRACE");
    return name && *name ? name : nullptr;
  }();
  return file;
}

inline void Trace(std::string_view label, std::string_view text) {
  if (!TraceFile()) return;
  if (std::FILE* out = std::fopen(TraceFile(), "ab")) {
    std::fprintf(out, "== %.*s (%zu bytes)\n", int(label.size()), label.data(), text.size());
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputs("\n", out);
    std::fclose(out);
  }
}

}  // namespace kiv::fuzz
