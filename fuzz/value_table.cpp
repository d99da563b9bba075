// Variable tables loaded from arbitrary bytes. A table that loads must save
// to a stream that loads back to the same bytes, and its variables must be
// readable and writable at any index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/eval/KivValueLib.h"
#include "foundation/uMisc_Stream.h"

namespace {

// Owned objects carry a u8 state in the stream.
kiv::TValueObjectCallbacks Callbacks() {
  kiv::TValueObjectCallbacks callbacks;
  callbacks.Create = [](const std::string&, const std::string&, const std::string&) { return true; };
  callbacks.Remove = callbacks.Create;
  callbacks.Save = [](kiv::TStream& stream, const std::string&, const std::string&, const std::string&) {
    return stream.WriteU8(0x5A);
  };
  callbacks.Load = [](kiv::TStream& stream, const std::string&, const std::string&, const std::string&) {
    uint8_t state;
    return stream.ReadU8(state) && state == 0x5A;
  };
  return callbacks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TMemoryStream input(data, size);
  TValue table(Callbacks());
  table.ReportErrors = false;
  if (!table.LoadFromStream(input)) return 0;

  TMemoryStream saved;
  table.SaveToStream(saved);
  saved.Rewind();
  TValue again(Callbacks());
  if (!again.LoadFromStream(saved)) std::abort();
  TMemoryStream resaved;
  again.SaveToStream(resaved);
  if (resaved.Bytes() != saved.Bytes()) std::abort();

  for (int i = 0; i < table.Count(); ++i) {
    TReturnValue value;
    const TIndexSlots probes[] = {
        {0, 0, 0, 0}, {1, 1, 1, 1}, {-1, 0, 0, 0}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}};
    for (const TIndexSlots& index : probes) {
      table.ReadValue(i, index, true, value);
      table.WriteValue(i, index, true, value);
    }
    if (table.IndexOf(table.Item(i).Name, table.Item(i).Level) < 0) std::abort();
  }
  return 0;
}
