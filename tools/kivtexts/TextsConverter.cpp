#include "TextsConverter.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <map>

namespace kiv::tools {
namespace {

bool IsIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

// Identifiers joined by "::", as in "kiv::script_texts".
bool IsNamespace(std::string_view s) {
  for (size_t start = 0;;) {
    const size_t sep = s.find("::", start);
    if (!IsIdentifier(s.substr(start, sep == std::string_view::npos ? sep : sep - start))) return false;
    if (sep == std::string_view::npos) return true;
    start = sep + 2;
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The UTF-8 character at the start of s and its length, or 0 when s does not
// start with a well-formed one.
size_t DecodeUtf8(std::string_view s, char32_t& code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  const unsigned char lead = byte(0);
  size_t length;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Code page 932 as Windows has it (0x5C is the backslash), not the older
// Shift-JIS table that reads 0x5C as the yen sign.
std::string ToSjis(std::string_view utf8, int line, std::string_view name) {
  // Checked first, so that a fault names the character whatever the
  // converter would say about it.
  for (size_t at = 0; at < utf8.size();) {
    char32_t code = 0;
    const size_t length = DecodeUtf8(utf8.substr(at), code);
    if (length == 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[at]));
      throw ETextsError(line, "text " + std::string(name) + " is not UTF-8 (byte " + byte + ")");
    }
    if (code == 0) throw ETextsError(line, "text " + std::string(name) + " holds a NUL character");
    at += length;
  }
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw ETextsError(line, "no UTF-8 to CP932 converter (iconv)");
  // No character takes more bytes in CP932 than in UTF-8.
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  const int error = errno;
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) {
    const std::string_view rest = utf8.substr(in - utf8.data());
    char32_t code = 0;
    const size_t length = DecodeUtf8(rest, code);
    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "U+%04X", static_cast<unsigned>(code));
    if (error == EILSEQ && length > 0)
      throw ETextsError(line, "text " + std::string(name) + ": \"" + std::string(rest.substr(0, length)) +
                                  "\" (" + codeText + ") has no Shift-JIS (CP932) form");
    throw ETextsError(line, "text " + std::string(name) + " could not be converted to Shift-JIS (CP932)");
  }
  out.resize(out.size() - outLeft);
  return out;
}

bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The body of a C string literal holding the bytes: ASCII as it is, every
// byte of a character beyond it (a two-byte character's trail byte may be an
// ASCII letter) as a hex escape. A hex escape takes every hex digit after
// it, so where one would follow, the literal is closed and reopened.
std::string Literal(std::string_view sjis) {
  std::string out;
  bool afterEscape = false;
  const auto escape = [&](unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", c);
    out += text;
    afterEscape = true;
  };
  for (size_t i = 0; i < sjis.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(sjis[i]);
    if (IsLeadByte(c) && i + 1 < sjis.size()) {
      escape(c);
      escape(static_cast<unsigned char>(sjis[++i]));
    } else if (c >= 0x80 || c < 0x20 || c == 0x7F) {
      escape(c);
    } else {
      if (afterEscape && IsHexDigit(static_cast<char>(c))) out += "\" \"";
      if (c == '"' || c == '\\') out += '\\';
      out += static_cast<char>(c);
      afterEscape = false;
    }
  }
  return out;
}

}  // namespace

std::string ConvertTexts(std::string_view source, std::string_view sourceName) {
  const std::string name(sourceName);
  std::string header = "// Made by kivtexts from " + name +
                       ": its texts as Shift-JIS bytes, each under the\n"
                       "// UTF-8 text it was made from. Edit " +
                       name + ", not this file.\n#pragma once\n";
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  std::string space;                 // the namespace being written
  std::map<std::string, int> lines;  // qualified name -> line of its text
  int lineNumber = 0;
  while (!source.empty()) {
    ++lineNumber;
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (trimmed.front() == '[') {
      const std::string_view inner = trimmed.back() == ']' ? trimmed.substr(1, trimmed.size() - 2) : "";
      if (!IsNamespace(inner))
        throw ETextsError(lineNumber,
                          "\"" + std::string(trimmed) + "\" is not a namespace line like \"[kiv::texts]\"");
      if (!space.empty()) header += "\n}  // namespace " + space + "\n";
      space = inner;
      header += "\nnamespace " + space + " {\n";
      continue;
    }
    const size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos)
      throw ETextsError(lineNumber,
                        "the line is neither a comment, a \"[namespace]\" nor a text \"kName = text\"");
    const std::string textName(Trim(trimmed.substr(0, eq)));
    if (!IsIdentifier(textName))
      throw ETextsError(lineNumber, "\"" + textName + "\" is not a name for a text");
    if (space.empty())
      throw ETextsError(lineNumber, "text " + textName + " comes before any \"[namespace]\" line");
    const auto [previous, added] = lines.emplace(space + "::" + textName, lineNumber);
    if (!added)
      throw ETextsError(lineNumber, "text " + textName + " is defined twice in " + space +
                                        " (first on line " + std::to_string(previous->second) + ")");
    const std::string_view text = Trim(trimmed.substr(eq + 1));
    const std::string sjis = ToSjis(text, lineNumber, textName);
    // The comment is quoted so that a text ending in "\" cannot continue it
    // onto the definition.
    header += "\n// \"" + std::string(text) + "\"\ninline constexpr char " + textName + "[] = \"" +
              Literal(sjis) + "\";\n";
  }
  if (!space.empty()) header += "\n}  // namespace " + space + "\n";
  return header;
}

}  // namespace kiv::tools
