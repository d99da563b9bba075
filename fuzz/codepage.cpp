// Text of any bytes converts between Shift-JIS and UTF-8 without failing.
#include "platform/codepage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string utf8 = kiv::platform::SjisToUtf8(text);
  kiv::platform::Utf8ToSjis(utf8);
  kiv::platform::Utf8ToSjis(text);
  // Every output character of the first conversion came from at least one
  // input byte and is at most three bytes long.
  if (utf8.size() > size * 3) std::abort();
  return 0;
}
