// Checked stream containers and the WordStrings inside them, from arbitrary
// bytes: a container is unwrapped when it checks out, and both the unwrapped
// data and the raw input are then read as a run of WordStrings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/uMisc_CheckedStream.h"
#include "foundation/uMisc_Stream.h"

namespace {

void ReadWordStrings(kiv::TStream& stream) {
  std::string text;
  // Every successful read consumes at least the two length bytes.
  while (kiv::ReadWordStringFromStream(&stream, text)) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::TMemoryStream input(data, size);
  if (auto unwrapped = kiv::ReadCheckedStream(&input)) ReadWordStrings(*unwrapped);
  input.Rewind();
  ReadWordStrings(input);
  return 0;
}
