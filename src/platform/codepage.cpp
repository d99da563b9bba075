#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace kiv::platform {
namespace {

// One iconv descriptor per direction and thread: a descriptor carries shift
// state and must not be shared between threads.
class TConverter {
 public:
  TConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~TConverter() { iconv_close(cd_); }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  // Converts as much as possible of [in, in + left) into out. Returns 0 when
  // everything was converted, else the errno that stopped it (EILSEQ at an
  // unconvertible sequence, EINVAL at an incomplete one); `in` and `left`
  // then point at the offending bytes.
  int Convert(const char*& in, size_t& left, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[1024];
    while (left > 0) {
      char* dst = buffer;
      size_t room = sizeof(buffer);
      char* src = const_cast<char*>(in);
      size_t result = iconv(cd_, &src, &left, &dst, &room);
      int error = result == static_cast<size_t>(-1) ? errno : 0;
      in = src;
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (error == E2BIG) continue;
      if (error != 0) return error;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

bool IsTrailByte(unsigned char c) {
  return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// Length of the UTF-8 sequence at p when it is well formed, else 1.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
  size_t length = 1;
  if (p[0] >= 0xC2 && p[0] <= 0xDF)
    length = 2;
  else if (p[0] >= 0xE0 && p[0] <= 0xEF)
    length = 3;
  else if (p[0] >= 0xF0 && p[0] <= 0xF4)
    length = 4;
  if (length > left) return 1;
  for (size_t i = 1; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return length;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  if (IsAscii(sjis)) return std::string(sjis);
  thread_local TConverter converter("UTF-8", "CP932");
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  const char* in = sjis.data();
  size_t left = sjis.size();
  while (converter.Convert(in, left, out) != 0) {
    // A byte with no CP932 meaning, or a two-byte code that maps to nothing:
    // one replacement character. A lead byte followed by a valid trail byte
    // is taken as one (unknown) character, so that its trail byte is never
    // read as a character of its own.
    auto* p = reinterpret_cast<const unsigned char*>(in);
    size_t skip = left >= 2 && IsCp932LeadByte(p[0]) && IsTrailByte(p[1]) ? 2 : 1;
    out += "\xEF\xBF\xBD";
    in += skip;
    left -= skip;
  }
  return out;
}

std::string SjisToUtf8Lines(std::string_view sjis) {
  const std::string text = SjisToUtf8(sjis);
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

std::string Utf8ToSjis(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  thread_local TConverter converter("CP932", "UTF-8");
  std::string out;
  out.reserve(utf8.size());
  const char* in = utf8.data();
  size_t left = utf8.size();
  while (int error = converter.Convert(in, left, out)) {
    // A character without a CP932 form, a malformed UTF-8 byte, or an
    // incomplete sequence at the end.
    size_t skip =
        error == EINVAL ? left : Utf8SequenceLength(reinterpret_cast<const unsigned char*>(in), left);
    out += '?';
    in += skip;
    left -= skip;
  }
  return out;
}

bool Utf8ToSjisExact(std::string_view utf8, std::string& sjis) {
  sjis.clear();
  if (IsAscii(utf8)) {
    sjis.assign(utf8);
    return true;
  }
  thread_local TConverter converter("CP932", "UTF-8");
  const char* in = utf8.data();
  size_t left = utf8.size();
  return converter.Convert(in, left, sjis) == 0;
}

size_t Utf8CharLength(std::string_view utf8) {
  if (utf8.empty()) return 0;
  return Utf8SequenceLength(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
}

}  // namespace kiv::platform
