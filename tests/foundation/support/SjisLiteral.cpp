/*
 * Converts UTF-8 to code page 932 bytes through iconv in one call, throwing when the converter or
 * the conversion fails.
 */
#include "SjisLiteral.h"

#include <iconv.h>

#include <stdexcept>

namespace kiv::test {

std::string ToSjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  // Each CP932 character takes at most two bytes and each UTF-8 character at least one, so twice
  // the input always fits.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("text without a CP932 form: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace kiv::test
