// Save files from arbitrary bytes. The input's first byte chooses how much of
// the file the target puts right, so that the fuzzer reaches the parts behind
// the checks a random input never passes: bit 0 writes the key block of the
// seed over header bytes 666..697. The rest of the input is the container's
// payload, wrapped with its checksum made right. A file that loads must save
// again and load to the same data (when its data is at most 4 MiB).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "engine/save/KivSaveData.h"
#include "foundation/uMisc_CheckedStream.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Stream.h"

namespace {
constexpr uint32_t kSeed = 47193;
constexpr int64_t kMaxRoundTrip = 4 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  kiv::TMemoryStream payload(data + 1, size - 1);
  if ((mode & 1) && payload.Size() >= 698) {
    std::string key(kiv::TKivSaveData::kKeyText);
    kiv::ScrambleBuffer(key.data(), key.size(), false, kSeed);
    std::memcpy(payload.Memory() + 666, key.data(), key.size());
  }
  kiv::TMemoryStream file;
  kiv::WriteCheckedStream(&payload, &file);
  file.Rewind();

  kiv::TKivSaveData save(kSeed);
  if (!save.LoadFromStream(&file, (mode & 2) != 0, true)) {
    kiv::fuzz::Check(save.Data() == nullptr);
    return 0;
  }
  kiv::fuzz::Check(save.Data() != nullptr);
  // Compressing again is the slow half: a few MiB of data show any fault of
  // the round trip, and a payload that expands to tens of MiB would keep
  // each input for seconds.
  if (save.Data()->Size() > kMaxRoundTrip) return 0;
  const std::vector<uint8_t> loaded = save.Data()->Bytes();
  kiv::TMemoryStream again;
  kiv::fuzz::Check(save.SaveToStream(&again, save.Scrambled(), save.Compressed()));
  again.Rewind();
  kiv::TKivSaveData reloaded(kSeed);
  kiv::fuzz::Check(reloaded.LoadFromStream(&again, true, true));
  kiv::fuzz::Check(reloaded.Data()->Bytes() == loaded);
  return 0;
}
