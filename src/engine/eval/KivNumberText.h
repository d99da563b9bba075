// Integers as scripts write them: the decimal text of a value, the decimal
// value of a text, and the number literals of expressions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// "-12" for -12.
void IntToDecimal(int32_t value, std::string& text);
std::string IntToDecimal(int32_t value);

// An optional sign and decimal digits in the signed 32-bit range; anything
// else (an empty text, other characters, overflow) gives `fallback`.
int32_t DecimalToIntDef(std::string_view text, int32_t fallback);

// A number literal of an expression: an optional sign, then decimal digits
// or "$" and hexadecimal digits, read as a 64-bit integer. False when the
// text is not one, does not fit in 64 bits, or is 4294967296 (the value that
// marks "no number").
bool ParseNumberLiteral(std::string_view text, int64_t& value);

}  // namespace kiv
