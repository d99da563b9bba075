// Line-level text rules of the script reader: cutting a file into lines,
// removing comments and tabs, and finding where a statement ends. Every
// routine steps over a Shift-JIS character as a whole, so a second byte that
// happens to be "\", "/", "*", "{" or a quote is never taken for one.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Where the line starting at From ends: at the first CR or LF at or after
// it, else at the end of Text. MayHoldComment is set when the line holds a
// tab, "/" or "*" (left as it is otherwise): a line without one, read
// outside a block comment, is its own stripped text.
size_t FindScriptLineEnd(std::string_view Text, size_t From, bool& MayHoldComment);

// Where the line after the one ending at End starts (End is a CR, an LF or
// the end of Text; CR LF is one line break).
inline size_t SkipScriptLineBreak(std::string_view Text, size_t End) {
  if (End >= Text.size()) return End;
  return End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
}

// Calls Line for each line of Text; CR LF, LF and CR each end a line, and a
// line break at the very end starts no further line.
template <typename F>
void ForEachScriptLine(std::string_view Text, F&& Line) {
  bool mayHoldComment = false;
  for (size_t start = 0; start < Text.size();) {
    const size_t end = FindScriptLineEnd(Text, start, mayHoldComment);
    Line(Text.substr(start, end - start));
    start = SkipScriptLineBreak(Text, end);
  }
}

// The number of lines ForEachScriptLine finds in Text, and how many of them
// may be labels at most (a label line holds "@@").
struct TScriptCounts {
  size_t Lines = 0;
  size_t LabelsAtMost = 0;
};
TScriptCounts CountScriptLines(std::string_view Text);

// Removes "//" line comments, "/* */" block comments and every tab from one
// line. Quotes protect comment marks; the quote state starts fresh on each
// line, while InBlockComment carries over from line to line.
std::string StripScriptComments(std::string_view Line, bool& InBlockComment);
// The same, appending the stripped line to Out.
void StripScriptComments(std::string_view Line, bool& InBlockComment, std::string& Out);
// The same, writing the stripped line to Out, which has room for the whole
// line, and answering its length. Out may be Line's own bytes, or lie
// before them: no byte is written after the place it is read from.
size_t StripScriptComments(std::string_view Line, bool& InBlockComment, char* Out);

// The byte position, at or after From, where the statement starting at
// From ends: just before the second backslash that stands outside quotes at
// brace depth 0, else the end of the text.
size_t FindStatementEnd(std::string_view Text, size_t From);

// Text without leading and trailing bytes of code 32 or below.
std::string_view TrimScriptText(std::string_view Text);

}  // namespace kiv
