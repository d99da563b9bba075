// The formatter of the \fmt statement: one value (an integer or a text)
// put into a format text of our own conversions, never through the C
// library's printf, so that a script's format cannot read arguments that
// are not there or make a huge text.
//
// A conversion is "%" [index ":"] ["-"] [width] ["." precision] type:
//   d  decimal; a precision pads the digits with zeros to that many
//   u  the integer's 32 bits unsigned, in decimal
//   x  hexadecimal in capitals; a precision pads with zeros
//   s  the text; a precision keeps at most that many bytes, cut before a
//      two-byte character that would not fit whole
// "-" aligns left within the width, which pads with spaces; "%%" is one
// percent sign. Widths and precisions above kMaxFormatWidth count as
// kMaxFormatWidth. Text outside conversions is copied, and so is a "%"
// that starts no conversion (a lone "%" or an unknown type letter).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/eval/KivReturnValue.h"

namespace kiv {

inline constexpr int32_t kMaxFormatWidth = 1024;

// Appends the formatted text to `out`; false, appending nothing, when a
// conversion does not suit the value (a text conversion for an integer, a
// number conversion or a floating-point type for a text, an index other
// than 0 or a second conversion: there is only one value). An integer
// value is formatted as an integer, any other as its text.
bool FormatScriptValue(std::string_view format, const TReturnValue& value, std::string& out);

}  // namespace kiv
