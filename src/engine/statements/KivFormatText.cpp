#include "engine/statements/KivFormatText.h"

#include <algorithm>
#include <cstdio>

#include "foundation/uMisc_Sjis.h"

namespace kiv {

namespace {

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Reads a run of digits at `i`, saturating at kMaxFormatWidth.
int32_t ReadNumber(std::string_view format, size_t& i) {
  int32_t n = 0;
  while (i < format.size() && IsDigit(format[i])) {
    n = std::min(n * 10 + (format[i] - '0'), kMaxFormatWidth);
    ++i;
  }
  return n;
}

// The digits of a number, padded with zeros to `precision` digits.
std::string Digits(uint32_t magnitude, bool hex, int32_t precision) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, hex ? "%X" : "%u", magnitude);
  std::string digits;
  if (precision > length) digits.assign(static_cast<size_t>(precision - length), '0');
  digits.append(buffer, static_cast<size_t>(length));
  return digits;
}

}  // namespace

bool FormatScriptValue(std::string_view format, const TReturnValue& value, std::string& out) {
  const bool integer = value.ValueType == svtInteger;
  std::string text;
  bool used = false;  // the one value has been taken
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      // Two-byte characters are copied whole, so a trail byte "%" is text.
      const size_t n = SjisCharSize(format, i);
      text.append(format.substr(i, n));
      i += n;
      continue;
    }
    const size_t start = i++;
    if (i < format.size() && format[i] == '%') {
      text += '%';
      ++i;
      continue;
    }
    // An index is digits followed by ":"; digits without it are the width.
    size_t j = i;
    int32_t index = -1;
    if (j < format.size() && IsDigit(format[j])) {
      const int32_t number = ReadNumber(format, j);
      if (j < format.size() && format[j] == ':') {
        index = number;
        i = j + 1;
      }
    }
    bool left = false;
    if (i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    const int32_t width = ReadNumber(format, i);
    int32_t precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = ReadNumber(format, i);
    }
    if (i >= format.size()) {
      // A "%" that starts no conversion is text.
      text.append(format.substr(start));
      break;
    }
    const char type = Lower(format[i]);
    const bool known = type == 'd' || type == 'u' || type == 'x' || type == 's';
    const bool floating = type == 'e' || type == 'f' || type == 'g' || type == 'n' || type == 'm';
    if (!known && !floating) {
      // An unknown conversion is copied as it stands.
      text.append(format.substr(start, i + 1 - start));
      ++i;
      continue;
    }
    ++i;
    if (floating || used || (index > 0)) return false;
    used = true;
    std::string field;
    if (type == 's') {
      if (integer) return false;
      std::string_view s = value.StrValue;
      if (precision >= 0 && s.size() > static_cast<size_t>(precision)) {
        size_t cut = 0;
        for (size_t k = 0; k < s.size();) {
          const size_t next = k + SjisCharSize(s, k);
          if (next > static_cast<size_t>(precision)) break;
          cut = k = next;
        }
        s = s.substr(0, cut);
      }
      field.assign(s);
    } else {
      if (!integer) return false;
      const int32_t number = value.IntValue;
      if (type == 'd') {
        const bool negative = number < 0;
        const uint32_t magnitude =
            negative ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
        if (negative) field += '-';
        field += Digits(magnitude, false, precision);
      } else {
        field = Digits(static_cast<uint32_t>(number), type == 'x', precision);
      }
    }
    // The width counts bytes, as the text's length does.
    if (field.size() < static_cast<size_t>(width)) {
      const std::string pad(static_cast<size_t>(width) - field.size(), ' ');
      field = left ? field + pad : pad + field;
    }
    text += field;
  }
  out += text;
  return true;
}

}  // namespace kiv
