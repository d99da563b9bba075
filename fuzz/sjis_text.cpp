// Shift-JIS text routines on arbitrary bytes: the splitter, both lowerings,
// character copy and search, and the width converters. The first byte picks
// options; the rest is the text, ending exactly at the end of the input so
// that any read past it is caught.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"

using kiv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Delimiter: a common single byte, or the text's own first character
  // (which may be two bytes or a lone lead byte).
  static const char kDelimiters[] = ",\\:/";
  const std::string_view delimiter = (options & 4) != 0 && !text.empty()
                                         ? text.substr(0, SjisCharSize(text, 0))
                                         : std::string_view(&kDelimiters[options & 3], 1);
  const bool skipBlanks = (options & 8) != 0;
  const bool stopAtComment = (options & 16) != 0;
  const int32_t minCount = options >> 5;
  const auto items = SplitText(delimiter, text, skipBlanks, stopAtComment, minCount);
  Check(static_cast<int32_t>(items.size()) >= minCount);
  size_t itemBytes = 0;
  for (const auto& item : items) itemBytes += item.size();
  Check(itemBytes <= text.size());

  const int32_t length = SjisLength(text);
  Check(length >= 0 && static_cast<size_t>(length) <= text.size());
  for (bool mode : {true, false}) {
    SjisLowerCaseMode = mode;
    const std::string lower = SjisLowerCase(text);
    Check(lower.size() == text.size());
    Check(SjisLength(lower) == length);
    Check(SjisLowerCase(lower) == lower);
    Check(SjisCompareText(text, lower) == 0);
    Check(SjisSameText(lower, text));
  }
  SjisLowerCaseMode = true;
  Check(SjisLocaleUpperCase(text).size() == text.size());

  const int32_t index = static_cast<int32_t>(options % 7) - 1;
  const int32_t count = static_cast<int32_t>(options % 5);
  const std::string_view copy = SjisCopyView(text, index, count);
  Check(copy.empty() ||
        (copy.data() >= text.data() && copy.data() + copy.size() <= text.data() + text.size()));
  Check(SjisLength(copy) <= count);

  const std::string_view needle = text.substr(text.size() / 2, options % 4);
  const int32_t pos = SjisPos(needle, text);
  Check(pos >= 0 && pos <= length);

  const std::string full = HalfToFullWidth(text);
  Check(full.size() <= 2 * text.size());
  Check(FullToHalfWidth(text).size() <= text.size());
  Check(FullToHalfWidth(full).size() <= full.size());

  Check(NibbleHexDecode(NibbleHexEncode(text)) == text);
  return 0;
}
