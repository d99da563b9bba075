// The video and Flash players' saved records from arbitrary bytes (the first
// byte chooses the player): a short record is refused and leaves the player
// cleared; a loaded one keeps a name of at most 127 bytes, saves again at
// its size, and reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/animation/KivFlashLib.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Names point into a folder that does not exist, and the video decoder is
// off (opening a movie file is the decoder's work, not the record's).
void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  kiv::DataFolder = "kiv-fuzz-no-such-folder\\";
  kiv::SystemSettings.MovieDecoder = 0;
}

template <class Player, class Record>
void RoundTrip(const uint8_t* data, size_t size, const Record& nameField, size_t recordSize) {
  using namespace kiv;
  TMemoryStream input(data, size);
  Player player;
  if (!player.LoadFromStream(input)) {
    Check(size < recordSize);
    Check(player.GetState() == 0);
    Check(player.Record().Get(nameField).empty());
    return;
  }
  Check(player.GetState() == 0);
  Check(player.Record().Fits(nameField));
  Check(player.Record().Get(nameField).size() <= 127);
  TMemoryStream first;
  Check(player.SaveToStream(first));
  Check(first.Size() == static_cast<int64_t>(recordSize));
  first.Rewind();
  Player again;
  Check(again.LoadFromStream(first));
  TMemoryStream second;
  Check(again.SaveToStream(second));
  Check(std::memcmp(first.Memory(), second.Memory(), recordSize) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  Prepare();
  if (size == 0) return 0;
  if (data[0] & 1)
    RoundTrip<TKivFlashLib>(data + 1, size - 1, FlashRecord::FileName, FlashRecord::Size);
  else
    RoundTrip<TKivDirectShowPlayer>(data + 1, size - 1, DirectShowRecord::FileName, DirectShowRecord::Size);
  return 0;
}
