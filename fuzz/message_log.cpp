// The message log's block of a saved game from arbitrary bytes: a block it
// refuses leaves the log as it was; one it takes keeps the ring in range,
// reads back every entry and saves into a block that loads to the same log.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "objects/widgets/KivLogdataLib.h"

namespace {

bool SameLog(const kiv::TKivLogData& A, const kiv::TKivLogData& B) {
  if (A.Count() != B.Count() || A.WriteIndex() != B.WriteIndex()) return false;
  for (int32_t n = 0; n < A.Count(); ++n)
    if (A.GetText(n) != B.GetText(n) || A.GetName(n) != B.GetName(n) || A.GetVoice(n) != B.GetVoice(n) ||
        A.GetSeek(n) != B.GetSeek(n) || A.GetSilenceLevel(n) != B.GetSilenceLevel(n) ||
        A.GetVolume(n) != B.GetVolume(n) || A.GetAgc(n) != B.GetAgc(n))
      return false;
  return true;
}

void Fill(kiv::TKivLogData& Log) {
  Log.Add("first[n]", "a", "v.ogg", 1, 2, 3, 4);
  Log.Add("second", "b", "", 5, 6, 7, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using kiv::fuzz::Check;
  TMemoryStream input(data, size);
  TKivLogData log, before;
  Fill(log);
  Fill(before);
  if (!log.LoadFromStream(&input)) {
    Check(SameLog(log, before));
    return 0;
  }
  Check(log.Count() >= 0 && log.Count() <= TKivLogData::kEntryCount);
  Check(log.WriteIndex() >= 0 && log.WriteIndex() < TKivLogData::kEntryCount);
  for (int32_t n = -1; n <= log.Count(); ++n) {
    Check((log.EntryIndex(n) >= 0) == (n >= 0 && n < log.Count()));
    log.GetPlainText(n);
  }
  TMemoryStream saved;
  log.SaveToStream(&saved);
  saved.Rewind();
  TKivLogData again;
  Check(again.LoadFromStream(&saved));
  Check(SameLog(again, log));
  log.Add("more", "", "", 0, 0, 255, 0);
  Check(log.GetText(0) == "more");
  return 0;
}
