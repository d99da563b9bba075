// ID archives from arbitrary bytes: looks up a fixed ID and the names of the
// first entries of the table (read here straight from the bytes), so that
// matching entries, plain or compressed, are reached. Every failure must be
// an EQDAError; an answer is never larger than the format allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/uIdArchive.h"

namespace {

void Lookup(const uint8_t* data, size_t size, const std::string& id) {
  kiv::TMemoryStream stream(data, size);
  try {
    auto out = kiv::ExtractIdArchiveEntry(stream, id);
    const bool compressed = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
    if (!out || out->Position() != 0) std::abort();
    if (static_cast<uint64_t>(out->Size()) > (compressed ? uint64_t{0x4000000} : uint64_t{size}))
      std::abort();
  } catch (const kiv::EQDAError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Lookup(data, size, "a");
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = kiv::kIdArchiveHeaderSize + i * kiv::kIdArchiveEntrySize + 12;
    if (at + 256 > size) break;
    const char* name = reinterpret_cast<const char*>(data + at);
    Lookup(data, size, std::string(name, strnlen(name, 256)));
  }
  return 0;
}
