/*
 * Reads a sound object's channel number from its name and reports that channel's file, state,
 * volume and type from the streamed or static channels of the sound front. Either state text falls
 * back to an empty file, state 0, volume 255 and type 0 when the channels are missing.
 */
#include "objects/types/KivObjectDataSound.h"

#include <charconv>
#include <vector>

#include "foundation/uMisc_Text.h"
#include "sound/uSoundLib.h"

namespace kiv {

int32_t ChannelOfName(std::string_view name) {
  // Only the second item counts: "bgm" alone gives 0, and "bgm,3,x" gives 3.
  const std::vector<std::string> pieces = SplitText(",", name, true, true);
  if (pieces.size() < 2) return 0;
  std::string_view text = pieces[1];
  // from_chars takes no leading '+', so one is stripped here; a second sign after it ("++3",
  // "+-3") gives 0, while "-3" parses to -3.
  const bool plus = !text.empty() && text[0] == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || text[0] == '+' || (plus && text[0] == '-')) return 0;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text ("3x") or a value beyond int32_t also gives 0.
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

namespace {

std::string SoundStateText(const std::string& file, int32_t state, int32_t volume, int32_t type) {
  return "file(" + file + ")state(" + std::to_string(state) + ")vol(" + std::to_string(volume) + ")type(" +
         std::to_string(type) + ")";
}

}  // namespace

std::unique_ptr<TKivObjectDataCustom> TKivObjectDataSound::Make(std::string name,
                                                                const TKivObjectServices& services) {
  return std::make_unique<TKivObjectDataSound>(std::move(name),
                                               services.Sound ? services.Sound->Streams() : nullptr);
}

std::string TKivObjectDataSound::GetStateText() {
  const int32_t channel = ChannelOfName(Name());
  if (!Streams) return SoundStateText("", 0, 255, 0);
  return SoundStateText(Streams->GetFileName(channel), Streams->GetState(channel), Streams->GetVolume(channel),
                        Streams->GetType(channel));
}

std::unique_ptr<TKivObjectDataCustom> TKivObjectDataDirectSound::Make(std::string name,
                                                                      const TKivObjectServices& services) {
  return std::make_unique<TKivObjectDataDirectSound>(std::move(name),
                                                     services.Sound ? services.Sound->Statics() : nullptr);
}

std::string TKivObjectDataDirectSound::GetStateText() {
  const int32_t channel = ChannelOfName(Name());
  // Only the static channels are range-checked here, so a name such as "se,99" past the channel
  // count gets the fallback text.
  if (!Statics || channel < 0 || channel >= Statics->ChannelCount()) return SoundStateText("", 0, 255, 0);
  const TDSoundRecord& record = Statics->Record(channel);
  return SoundStateText(record.FileName, record.State, record.Volume, record.Type);
}

}  // namespace kiv
