// Stored channel records of arbitrary bytes, static (274 bytes) and streamed
// (1313 bytes), taken from the front of the input: what a record reads is in
// range, and writing it and reading it again changes nothing more.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "sound/uSoundLib.h"

namespace {

template <class TRecord>
std::vector<uint8_t> Padded(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(TRecord::kSize, 0);
  if (size > 0) std::memcpy(bytes.data(), data, std::min(size, TRecord::kSize));
  return bytes;
}

// Read, written and read again: the second writing equals the first.
template <class TRecord>
TRecord Settled(const std::vector<uint8_t>& bytes) {
  using kiv::fuzz::Check;
  TRecord record;
  record.Read(bytes.data());
  std::vector<uint8_t> once(TRecord::kSize), twice(TRecord::kSize);
  record.Write(once.data());
  TRecord again;
  again.Read(once.data());
  again.Write(twice.data());
  Check(once == twice);
  Check(record.FileName.size() <= kiv::kRecordNameMax);
  Check(record.Volume >= 0 && record.Volume <= 255);
  Check(record.State <= kiv::kChannelLoopPlaying);
  Check(record.Type >= 0 && record.Type <= 255);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kiv::fuzz::Check;
  const auto statics = Settled<kiv::TDSoundRecord>(Padded<kiv::TDSoundRecord>(data, size));
  Check(statics.FromStream <= 1);
  const auto streams = Settled<kiv::TSSoundRecord>(Padded<kiv::TSSoundRecord>(data, size));
  Check(std::isfinite(streams.Position) && streams.Position >= 0);
  for (const float gain : streams.BandGains) Check(std::isfinite(gain) && gain >= 0 && gain <= 2);
  Check(streams.AGCRate >= 0 && streams.AGCRate <= 1000);
  return 0;
}
