// Hash-table files, then lookups and reads. The first byte picks the input's
// use: odd, the rest is a whole file; even, the rest is a body that the
// harness compresses and scrambles under a good header (with entry count and
// data size from the next bytes), so that the body parser is reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/DataFormatConstants.h"
#include "foundation/uHashTable.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Scramble.h"

namespace {

constexpr int32_t kBuckets = 16;

kiv::TMemoryStream WrapBody(const uint8_t* data, size_t size) {
  uint8_t counts[4] = {};
  const size_t head = size < 4 ? size : 4;
  if (head > 0) std::memcpy(counts, data, head);
  auto packed =
      kiv::BytePairPackStream(std::make_unique<kiv::TMemoryStream>(data + head, size - head), false);
  kiv::ScrambleBuffer(packed->Memory(), static_cast<size_t>(packed->Size()), false, kiv::kHashFileSeed);
  kiv::TMemoryStream file;
  char version[16] = "HashVer1.3";
  file.Write(version, sizeof version);
  file.WriteU32(kBuckets);
  file.WriteU32(counts[0] | (counts[1] << 8));
  file.WriteU32(counts[2] | (counts[3] << 8));
  file.WriteU32(static_cast<uint32_t>(packed->Size()));
  file.Write(packed->Memory(), static_cast<size_t>(packed->Size()));
  file.Rewind();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kiv::TMemoryStream file =
      (data[0] & 1) ? kiv::TMemoryStream(data + 1, size - 1) : WrapBody(data + 1, size - 1);
  kiv::THashTable table(kBuckets);
  try {
    if (!table.LoadFromStream(&file)) return 0;
  } catch (const kiv::EHashTableError&) {
    return 0;
  }
  uint8_t buffer[16];
  for (const char* name : {"a", "b", "name", "cg\\bg01.png", "A", ""}) {
    if (auto blob = table.Find(name)) {
      volatile uint8_t sum = 0;
      for (uint8_t b : *blob) sum = static_cast<uint8_t>(sum + b);
    }
    table.Read(name, buffer, sizeof buffer);
    table.Read(name, buffer, 2);
  }
  // What loaded saves and loads again.
  kiv::TMemoryStream saved;
  if (table.SaveToStream(&saved)) {
    saved.Rewind();
    kiv::THashTable again(kBuckets);
    again.LoadFromStream(&saved);
  }
  return 0;
}
