// The file-use and read-text logs read from arbitrary bytes, as the
// system-data file holds them. The first byte picks the input's use: bit 0
// set, the rest is a whole log; bit 0 clear, the rest is a body that the
// harness compresses and scrambles under a good header of the logs' bucket
// count, so that the body parser is reached; bit 1 set, the rest also makes
// a log of its own (key, value pairs) that is saved and read back. A log
// that loads answers lookups, counts file uses, takes new values and reads
// back what it saves with the same values.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzReader.h"
#include "foundation/DataFormatConstants.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/KivLabelLog.h"

namespace {

using kiv::fuzz::Check;

kiv::TMemoryStream WrapBody(const uint8_t* data, size_t size) {
  uint8_t counts[4] = {};
  const size_t head = size < 4 ? size : 4;
  if (head > 0) std::memcpy(counts, data, head);
  auto packed = kiv::BytePairPackStream(std::make_unique<kiv::TMemoryStream>(data + head, size - head), false);
  kiv::ScrambleBuffer(packed->Memory(), static_cast<size_t>(packed->Size()), false, kiv::kHashFileSeed);
  kiv::TMemoryStream file;
  char version[16] = "HashVer1.3";
  file.Write(version, sizeof version);
  file.WriteU32(kiv::TLabelLog::kBuckets);
  file.WriteU32(counts[0] | (counts[1] << 8));
  file.WriteU32(counts[2] | (counts[3] << 8));
  file.WriteU32(static_cast<uint32_t>(packed->Size()));
  file.Write(packed->Memory(), static_cast<size_t>(packed->Size()));
  file.Rewind();
  return file;
}

// Keys of up to 15 bytes and values taken from the input.
std::vector<std::pair<std::string, int32_t>> Pairs(const uint8_t* data, size_t size) {
  kiv::fuzz::TFuzzReader in(data, size);
  std::vector<std::pair<std::string, int32_t>> pairs;
  while (in.More() && pairs.size() < 64) {
    std::string key;
    for (int n = in.Byte() % 16; n > 0 && in.More(); --n) key += static_cast<char>(in.Byte());
    pairs.emplace_back(std::move(key), in.Int());
  }
  return pairs;
}

// Every lookup and change a loaded log must take.
void Exercise(kiv::TLabelLog& log, const std::vector<std::pair<std::string, int32_t>>& pairs) {
  const std::vector<std::string> prefixes = {"bgm\\", "", "\x83\x5C"};
  for (const auto& pair : pairs) {
    const std::string& key = pair.first;
    const int64_t before = log.GetValue(key);
    kiv::CountFileUse(log, key, prefixes);
    const int64_t after = log.GetValue(key);
    const int64_t counted = std::min<int64_t>(std::max<int64_t>(before + 1, 1), kiv::kMaxFileUseCount);
    Check(after == before || after == counted);
  }
  // What it saves reads back whole, with the same values.
  kiv::TMemoryStream saved;
  if (!log.SaveToStream(saved)) return;
  saved.Rewind();
  kiv::TLabelLog again;
  Check(again.LoadFromStream(saved));
  Check(again.Count() == log.Count());
  for (const auto& [key, value] : pairs) Check(again.GetValue(key) == log.GetValue(key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto pairs = Pairs(data + 1, size - 1);
  kiv::TMemoryStream file =
      (data[0] & 1) ? kiv::TMemoryStream(data + 1, size - 1) : WrapBody(data + 1, size - 1);
  kiv::TLabelLog log;
  if (log.LoadFromStream(file)) {
    Exercise(log, pairs);
  } else {
    Check(log.Count() == 0);
  }

  if (data[0] & 2) {
    kiv::TLabelLog made;
    for (const auto& [key, value] : pairs) made.SetValue(key, value, true);
    Exercise(made, pairs);
  }
  return 0;
}
