/*
 * Replaces every occurrence of a key in a Shift-JIS text, matched byte for byte or after lowering
 * both sides with the locale case table, through one shared walk that steps whole characters so
 * that matches start only on character boundaries.
 */
#include "foundation/uMisc_Replace.h"

#include "foundation/uMisc_Sjis.h"

namespace kiv {

namespace {

template <class Same>
std::string ReplaceAll(std::string_view text, std::string_view key, std::string_view value, Same same) {
  // An empty key would match at every position without advancing, so the text comes back
  // unchanged.
  if (key.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text.size() - i >= key.size() && same(text.substr(i, key.size()), key)) {
      out += value;
      // The inserted value is never rescanned: replacing "aa" with "a" in "aaaa" gives "aa".
      i += key.size();
      continue;
    }
    const size_t n = SjisCharSize(text, i);
    out.append(text, i, n);
    i += n;
  }
  return out;
}

}  // namespace

std::string StringReplaceAll(std::string_view text, std::string_view key, std::string_view value) {
  return ReplaceAll(text, key, value, [](std::string_view a, std::string_view b) { return a == b; });
}

std::string StringReplaceAllIgnoreCase(std::string_view text, std::string_view key, std::string_view value) {
  return ReplaceAll(text, key, value, [](std::string_view a, std::string_view b) {
    return SjisLocaleLowerCase(a) == SjisLocaleLowerCase(b);
  });
}

}  // namespace kiv
