// A whole saved sound state of arbitrary bytes loaded into the static and
// the streamed channels of a component without a device (15 and 16
// channels): loading never fails, and saving again writes the whole block.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "sound/ddsd7.h"
#include "sound/uSoundLib.h"

namespace {

struct TChannels {
  TChannels() {
    component.ChannelCount = 16;
    statics = std::make_unique<kiv::TDSound>(&component);
    streams = std::make_unique<kiv::TSSound>(&component, 16384, 16);
  }
  kiv::TDDSD7 component;
  std::unique_ptr<kiv::TDSound> statics;
  std::unique_ptr<kiv::TSSound> streams;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kiv::fuzz::Check;
  static TChannels channels;
  kiv::TMemoryStream state(data, size);
  channels.statics->LoadState(&state);
  channels.streams->LoadState(&state);
  Check(state.Position() <= static_cast<int64_t>(size));
  kiv::TMemoryStream saved;
  channels.statics->SaveState(&saved);
  channels.streams->SaveState(&saved);
  Check(saved.Size() == 15 * 274 + 16 * 1313);
  return 0;
}
