// Saved key bindings (part of every saved game) from arbitrary bytes. What
// loads saves again, and that saved form loads to the same bindings.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/KivSystemKey.h"

using kiv::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TMemoryStream stream(data, size);
  TKivSystemKey keys(nullptr);
  if (!keys.LoadFromStream(stream)) {
    Check(keys.Count() == 0 && keys.Locked == 0);
    return 0;
  }
  for (int32_t i = 0; i < keys.Count(); ++i) Check(keys.IndexOfKey(keys.GetItem(i)->KeyQuery) == i);
  TMemoryStream saved;
  Check(keys.SaveToStream(saved));
  saved.Rewind();
  TKivSystemKey again(nullptr);
  Check(again.LoadFromStream(saved));
  TMemoryStream savedAgain;
  Check(again.SaveToStream(savedAgain));
  Check(savedAgain.Bytes() == saved.Bytes());
  return 0;
}
