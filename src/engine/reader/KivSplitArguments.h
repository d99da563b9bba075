// Cutting statement and index texts into arguments, and finding the content
// of a bracket pair. Both step over Shift-JIS characters whole.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Splits at `separator` outside quotes, braces, brackets and parentheses into
// trimmed pieces, padded with empty pieces up to `minCount`. The text is
// trimmed first; braces count everywhere, a double quote toggles a string
// only outside braces, and "[" "(" / "]" ")" count only outside braces and
// strings. Consecutive separators give empty pieces and a leading one an
// empty first piece; a trailing separator adds nothing; an empty text gives
// no pieces.
std::vector<std::string> SplitArguments(std::string_view text, char separator, int minCount);
void SplitArguments(std::string_view text, char separator, int minCount, std::vector<std::string>& pieces);

// The text between the first `open` and its matching `close` (nested pairs
// counted when the two differ; bracket characters inside double quotes do
// not count). Empty when there is no opening character or it is not closed.
std::string_view ExtractBracketContent(std::string_view text, char open, char close);

// Without leading and trailing characters at or below the space.
std::string_view TrimText(std::string_view text);

}  // namespace kiv
