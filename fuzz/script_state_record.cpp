// A script thread's 1199-byte state record from arbitrary bytes. A refused
// record leaves the one read into as it was; one taken saves as 1199 bytes
// that read back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/thread/KivScriptState.h"
#include "foundation/uMisc_Stream.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

kiv::TMemoryStream Saved(const kiv::TKivScriptState& state) {
  kiv::TMemoryStream stream;
  Check(state.WriteToStream(stream));
  Check(stream.Size() == kiv::TKivScriptState::kRecordSize);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  TMemoryStream input(data, size);
  TKivScriptState state;
  state.StoredTexts[0] = "untouched";
  const TMemoryStream before = Saved(state);
  if (!state.ReadFromStream(input)) {
    const TMemoryStream after = Saved(state);
    Check(std::memcmp(after.Memory(), before.Memory(), TKivScriptState::kRecordSize) == 0);
    return 0;
  }
  Check(input.Position() == static_cast<int64_t>(TKivScriptState::kRecordSize));
  Check(state.StoredTexts[3].size() < TKivScriptState::kStoredTextField);
  Check(state.SceneReturnLabel.size() < TKivScriptState::kNameField);

  TMemoryStream first = Saved(state);
  first.Rewind();
  TKivScriptState again;
  Check(again.ReadFromStream(first));
  const TMemoryStream second = Saved(again);
  Check(std::memcmp(first.Memory(), second.Memory(), TKivScriptState::kRecordSize) == 0);
  return 0;
}
