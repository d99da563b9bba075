// The key=value settings readers on arbitrary bytes: the game's settings,
// the player's settings (read, written back over the same text, read
// again), the voice groups, the font choices and the message table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"

using kiv::fuzz::Check;

namespace {

std::string Written(const kiv::TSystemData& settings, const std::string& over) {
  kiv::TMemoryStream stream(over.data(), over.size());
  kiv::WriteUserSettings(settings, &stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const fuzz::TInputStateDropped dropped;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TMemoryStream stream(data, size);

  TSystemData game;
  ReadGameSettings(game, &stream);
  Check(game.CodeKey >= 0 && game.CodeKey <= 0xFFFFFF);
  Check(!game.DefaultFont.empty());

  // What is written reads back as the same settings, and writing the same
  // settings over it again changes nothing.
  TSystemData user;
  ReadUserSettings(user, &stream);
  const std::string once = Written(user, text);
  TSystemData back;
  TMemoryStream written(once.data(), once.size());
  ReadUserSettings(back, &written);
  Check(Written(back, "") == Written(user, ""));
  Check(Written(user, once) == once);

  TSystemData lists;
  LoadVoiceData(lists, &stream);
  LoadFontData(lists, &stream);
  for (int32_t slot = 0; slot < kFontSlotCount; ++slot)
    Check(lists.FontChoiceNames[size_t(slot)].size() == lists.FontChoiceKinds[size_t(slot)].size());
  ApplyFontSettings(lists);

  TMessageTexts table;
  LoadMessageTexts(table, &stream);
  (void)table.Value("OK");
  (void)table.Value(text.substr(0, text.find('=')));
  return 0;
}
