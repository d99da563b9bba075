// Normalising a script's path on arbitrary bytes. The text ends exactly at
// the end of the input, so that any read past it is caught. Two-byte
// characters come out whole and in order: the result's two-byte characters
// are among the input's (all of them when there is no ".." to remove
// folders), and the result is never longer than the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/input/KivPath.h"

using kiv::fuzz::Check;

namespace {

std::vector<std::string_view> TwoByteCharacters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (size_t i = 0; i < text.size();) {
    const size_t size = kiv::SjisCharSize(text, i);
    if (size == 2) characters.push_back(text.substr(i, 2));
    i += size;
  }
  return characters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TKivPath path;
  path.Quiet = true;
  const std::string normalised = path.NormalizePath(text, true);
  Check(normalised.size() <= text.size());

  const std::vector<std::string_view> before = TwoByteCharacters(text);
  const std::vector<std::string_view> after = TwoByteCharacters(normalised);
  size_t next = 0;
  for (std::string_view character : after) {
    while (next < before.size() && before[next] != character) ++next;
    Check(next < before.size());
    ++next;
  }
  if (SjisPos("..", text) == 0) Check(after == before);
  return 0;
}
