// The loop tags of an Ogg file's comments: any comment lines give loop
// slots with finite times and nothing outside the 16 slots.
//
// Input: byte 0 picks the file's sample rate (0, 22050, 44100 or 48000);
// the rest is the comment list, one "name=value" comment per NUL-separated
// piece (so a value may hold CR and LF).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "sound/OggData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int32_t rates[] = {0, 22050, 44100, 48000};
  const int32_t rate = rates[data[0] % 4];
  std::vector<std::string> comments;
  std::string piece;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      comments.push_back(piece);
      piece.clear();
    } else {
      piece += static_cast<char>(data[i]);
    }
  }
  comments.push_back(piece);
  kiv::TOggLoopSlots slots{};
  kiv::ReadLoopTags(comments, rate, slots);
  for (const kiv::TOggLoopSlot& slot : slots) {
    kiv::fuzz::Check(std::isfinite(slot.Start) && std::isfinite(slot.End));
  }
  return 0;
}
