// Bitmaps loaded into display surfaces from arbitrary bytes: the first three
// bytes choose the surface (depth, width, height), the rest is the BMP. The
// surface memory is exactly pitch x height bytes, so a write outside it
// shows under the sanitizers; every failure must be an EDDDDError, and the
// surface is never left locked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/display/dddd7.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static constexpr int32_t depths[] = {32, 24, 16, 15, 8};
  const int32_t depth = depths[data[0] % 5];
  const int32_t width = data[1] % 17, height = data[2] % 17;
  const int32_t bytes = depth == 32 ? 4 : depth == 24 ? 3 : depth == 8 ? 1 : 2;
  const int32_t pitch = width * bytes + data[0] / 5 % 4;
  std::vector<uint8_t> memory(size_t(pitch) * size_t(height));
  kiv::TDDDDGenSurface surface(memory.empty() ? nullptr : memory.data(), width, height, pitch, depth);
  kiv::TMemoryStream stream(data + 3, size - 3);
  try {
    surface.LoadFromStream(stream);
  } catch (const kiv::EDDDDError&) {
  }
  kiv::fuzz::Check(!surface.Locked());
  return 0;
}
