/*
 * Wraps a memory stream's whole content in a container and unwraps it again. The writer puts
 * magic, checksum and size in the order the reader takes them, and both compute
 * ComputeDataChecksum over the same count of bytes, so a container written here reads back
 * unchanged.
 */
#include "foundation/uMisc_CheckedStream.h"

#include <cstdint>

#include "foundation/DataFormatConstants.h"
#include "foundation/uMisc_Checksum.h"

namespace kiv {

bool WriteCheckedStream(TMemoryStream* source, TStream* dest) {
  if (!source || !dest) return false;
  // Refused before the cast below, which would drop the high bits of a larger size.
  if (source->Size() > static_cast<int64_t>(UINT32_MAX)) return false;
  source->Rewind();
  const auto size = static_cast<uint32_t>(source->Size());
  if (!dest->WriteU32(kCheckedStreamMagic) || !dest->WriteU32(ComputeDataChecksum(source->Memory(), size)) ||
      !dest->WriteU32(size))
    return false;
  return dest->Write(source->Memory(), size) == size;
}

std::unique_ptr<TMemoryStream> ReadCheckedStream(TStream* source) {
  if (!source) return nullptr;
  uint32_t magic = 0, checksum = 0, size = 0;
  if (!source->ReadU32(magic) || magic != kCheckedStreamMagic) return nullptr;
  if (!source->ReadU32(checksum) || !source->ReadU32(size)) return nullptr;
  if (static_cast<int64_t>(size) > source->Remaining()) return nullptr;
  auto data = std::make_unique<TMemoryStream>();
  if (!data->SetSize(size) || source->Read(data->Memory(), size) != size) return nullptr;
  if (ComputeDataChecksum(data->Memory(), size) != checksum) return nullptr;
  data->Rewind();
  return data;
}

}  // namespace kiv
