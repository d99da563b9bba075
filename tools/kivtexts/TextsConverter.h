// The texts file of a subsystem: its Japanese texts written once in UTF-8,
// turned at build time into a C++ header that holds each text as Shift-JIS
// (code page 932) bytes.
//
// The file, line by line:
//   # a comment               ignored, as are empty lines
//   [kiv::script_texts]       the namespace of the texts that follow
//   kName = text              one text: everything after "=" up to the end
//                             of the line, as it stands (no escapes: "\" is a
//                             backslash, "%s" stays for printf); spaces
//                             around the text are not part of it
//
// Each text becomes `inline constexpr char kName[] = "...";` in its
// namespace, so it can be a printf format, a string_view or a std::string.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv::tools {

// A fault in a texts file, with the line it is on (1-based).
class ETextsError : public std::runtime_error {
 public:
  ETextsError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

// The header for a texts file. SourceName (a file name) is named in the
// header's first comment. Throws ETextsError at the first fault: a text
// outside a namespace, a name that is not an identifier or is defined twice
// in a namespace, a line that is none of the forms above, text that is not
// UTF-8, or a character without a Shift-JIS form.
std::string ConvertTexts(std::string_view source, std::string_view sourceName);

}  // namespace kiv::tools
