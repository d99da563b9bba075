// System-data files from arbitrary bytes. The input's first byte chooses how
// much of the file the target puts right, so that the fuzzer reaches the
// sections: bit 0 writes the key block of the seed over payload bytes
// 16..47. The rest of the input is the container's payload, wrapped with its
// checksum made right. A file that checks out is loaded into a variable table
// and two logs, as a read does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "engine/eval/KivValueLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/save/KivSystemData.h"
#include "foundation/uMisc_CheckedStream.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/KivLabelLog.h"

namespace {
constexpr uint32_t kSeed = 47193;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kiv::TMemoryStream payload(data + 1, size - 1);
  if ((data[0] & 1) && payload.Size() >= 48) {
    std::string key(kiv::TKivSaveData::kKeyText);
    kiv::ScrambleBuffer(key.data(), key.size(), false, kSeed);
    std::memcpy(payload.Memory() + 16, key.data(), key.size());
  }
  kiv::TMemoryStream file;
  kiv::WriteCheckedStream(&payload, &file);
  file.Rewind();

  kiv::TSystemDataSections sections;
  if (!kiv::ParseSystemData(file, kSeed, sections)) return 0;
  kiv::fuzz::Check(sections.Table != nullptr);
  kiv::TValue table;
  table.ReportErrors = false;
  table.LoadFromStream(*sections.Table);
  for (const std::string* bytes : {&sections.FileUseLog, &sections.ReadTextLog}) {
    kiv::TLabelLog log;
    kiv::TMemoryStream stream(bytes->data(), bytes->size());
    kiv::fuzz::Check(log.LoadFromStream(stream));
  }
  return 0;
}
