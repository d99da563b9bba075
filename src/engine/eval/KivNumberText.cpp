/*
 * Converts between 32-bit integers and decimal text, and parses signed decimal or '$'-prefixed
 * hexadecimal literals into 64-bit values. IntToDecimal fills a stack buffer from the right using
 * the two-digit table, and the string-returning overload wraps the in-place one. DecimalToIntDef
 * returns the caller's fallback for malformed or out-of-range text, while ParseNumberLiteral
 * writes an out-parameter and reports success as a bool.
 */
#include "engine/eval/KivNumberText.h"

namespace kiv {

namespace {

// "00" to "99", two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

void IntToDecimal(int32_t value, std::string& text) {
  // Written from the last digit back, two at a time, without working out
  // the length first.
  char buffer[12];
  // Twelve bytes hold the ten digits of a 32-bit magnitude plus a sign.
  char* const end = buffer + sizeof buffer;
  char* digits = end;
  // Negating in unsigned arithmetic keeps INT32_MIN defined: its magnitude 2147483648 fits in
  // uint32_t.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  while (magnitude >= 100) {
    // Each pair starts at index twice its value: for 1234, 34 gives index 68, so characters 68 and
    // 69 are '3' and '4'.
    const uint32_t pair = (magnitude % 100) * 2;
    magnitude /= 100;
    *--digits = kDigitPairs[pair + 1];
    *--digits = kDigitPairs[pair];
  }
  if (magnitude >= 10) {
    *--digits = kDigitPairs[magnitude * 2 + 1];
    *--digits = kDigitPairs[magnitude * 2];
  } else {
    *--digits = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--digits = '-';
  text.assign(digits, static_cast<size_t>(end - digits));
}

std::string IntToDecimal(int32_t value) {
  std::string text;
  IntToDecimal(value, text);
  return text;
}

int32_t DecimalToIntDef(std::string_view text, int32_t fallback) {
  size_t i = 0;
  bool negative = false;
  // An empty string or a lone sign falls through to the fallback on the next line.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return fallback;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return fallback;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > 2147483648LL) return fallback;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return fallback;
  return static_cast<int32_t>(value);
}

bool ParseNumberLiteral(std::string_view text, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t magnitude = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    size_t digits = text.size() - i;
    // Sixteen hex digits fill exactly 64 bits, so no overflow check is needed in the loop.
    if (digits == 0 || digits > 16) return false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      int nibble;
      if (c >= '0' && c <= '9')
        nibble = c - '0';
      else if (c >= 'A' && c <= 'F')
        nibble = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f')
        nibble = c - 'a' + 10;
      else
        return false;
      magnitude = (magnitude << 4) | static_cast<uint64_t>(nibble);
    }
    // Hexadecimal digits fill all 64 bits, as a two's complement pattern.
    uint64_t bits = negative ? (0 - magnitude) : magnitude;
    value = static_cast<int64_t>(bits);
  } else {
    if (i == text.size()) return false;
    // A negative decimal may reach 2^63 so that INT64_MIN parses.
    const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c < '0' || c > '9') return false;
      uint64_t digit = static_cast<uint64_t>(c - '0');
      // This holds magnitude * 10 + digit at or below the limit without overflowing.
      if (magnitude > (limit - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  return value != 4294967296LL;
}

}  // namespace kiv
