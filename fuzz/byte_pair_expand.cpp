// The byte-pair expander on arbitrary bytes, in both forms (a stream whose
// first u32 is not the magic is read as the old form). Whatever it answers
// must have exactly the size the stream states; expanding into room kept
// from the inputs before gives the same bytes, or fails the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/uMisc_BytePair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto source = std::make_unique<kiv::TMemoryStream>(data, size);
  auto out = kiv::BytePairPackStream(std::move(source), true);
  if (out) {
    const size_t sizeField =
        size >= 12 && data[0] == 0x31 && data[1] == 0x50 && data[2] == 0x43 && data[3] == 0xFF ? 8 : 0;
    const uint32_t stated = data[sizeField] | (data[sizeField + 1] << 8) | (data[sizeField + 2] << 16) |
                            (static_cast<uint32_t>(data[sizeField + 3]) << 24);
    if (static_cast<uint64_t>(out->Size()) != stated) std::abort();
  }
  static kiv::TByteBuffer kept;
  const bool expanded = kiv::BytePairExpandBytes(data, size, kept);
  if (expanded != (out != nullptr)) std::abort();
  if (expanded && (kept.Size() != out->Bytes().size() ||
                   (kept.Size() > 0 && std::memcmp(kept.Data(), out->Memory(), kept.Size()) != 0)))
    std::abort();
  return 0;
}
