// Commands of the "flash" object: the engine's one Flash player, shared by
// both script threads (so never the parent thread's). Loading, clearing and
// playing hold the running thread's statements for two frames, so that the
// player can settle before the script goes on. The player has no volume:
// "v" is taken and does nothing.
#include <charconv>

#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/ErrorLogLib.h"
#include "graphics/animation/KivFlashLib.h"

namespace kiv {

namespace flash_commands {
namespace {

// The engine's Flash player; nullptr while there is none (between the two
// halves of a screen-mode change, or in a thread without services).
TKivFlashLib* Player(TCommandContext& context) {
  return ServicesOf(context.Thread).FlashPlayer;
}

// A whole text of decimal digits (with an optional "-") that fits 32 bits,
// else 0.
int32_t DecimalOrZero(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end ? value : 0;
}

void Load(TCommandContext& context) {
  const std::string file = TextArgument(context, 1);
  TKivFlashLib* player = Player(context);
  try {
    if (!player || !player->Open(file)) LogError(std::string(media_texts::kFlashLoadFailed) + file);
  } catch (const EFlashError& error) {
    LogError(error.what());
  }
  SetFrameHold(context.Thread, 0);
}

void Clear(TCommandContext& context) {
  if (TKivFlashLib* player = Player(context)) player->Clear();
  SetFrameHold(context.Thread, 0);
}

void Play(TCommandContext& context) {
  if (TKivFlashLib* player = Player(context)) player->Play();
  SetFrameHold(context.Thread, 0);
}

void Stop(TCommandContext& context) {
  if (TKivFlashLib* player = Player(context)) player->Stop();
}

void Position(TCommandContext& context) {
  const int32_t x = IntArgument(context, 1);
  const int32_t y = IntArgument(context, 2);
  if (TKivFlashLib* player = Player(context)) player->SetPosition(x, y);
}

void Size(TCommandContext& context) {
  const int32_t width = IntArgument(context, 1);
  const int32_t height = IntArgument(context, 2);
  if (TKivFlashLib* player = Player(context)) player->SetSize(width, height);
}

void GotoFrame(TCommandContext& context) {
  const int32_t frame = IntArgument(context, 1);
  if (TKivFlashLib* player = Player(context)) player->GotoFrame(frame);
}

void SetVariable(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  const std::string value = TextArgument(context, 2);
  if (TKivFlashLib* player = Player(context)) player->SetVariable(name, value);
}

void QueryVariable(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  BeginQuery(context);
  std::string value;
  if (TKivFlashLib* player = Player(context)) player->GetVariable(name, value);
  SetResultStr(context, 0, value);
  SetResultInt(context, 0, DecimalOrZero(value));
}

void Volume(TCommandContext&) {}

void QueryVolume(TCommandContext& context) {
  BeginQuery(context);
}

void QueryFile(TCommandContext& context) {
  BeginQuery(context);
  if (TKivFlashLib* player = Player(context))
    SetResultStr(context, 0, player->Record().Get(FlashRecord::FileName));
}

void QueryPosition(TCommandContext& context) {
  BeginQuery(context);
  if (TKivFlashLib* player = Player(context)) {
    SetResultInt(context, 0, player->Record().Get(FlashRecord::X));
    SetResultInt(context, 1, player->Record().Get(FlashRecord::Y));
  }
}

void QuerySize(TCommandContext& context) {
  BeginQuery(context);
  if (TKivFlashLib* player = Player(context)) {
    SetResultInt(context, 0, player->Record().Get(FlashRecord::Width));
    SetResultInt(context, 1, player->Record().Get(FlashRecord::Height));
  }
}

void QueryFrame(TCommandContext& context) {
  BeginQuery(context);
  if (TKivFlashLib* player = Player(context)) SetResultInt(context, 0, player->CurrentFrame());
}

void QueryTotalFrames(TCommandContext& context) {
  BeginQuery(context);
  if (TKivFlashLib* player = Player(context)) SetResultInt(context, 0, player->TotalFrames());
}

void QueryState(TCommandContext& context) {
  BeginQuery(context);
  if (TKivFlashLib* player = Player(context)) SetResultInt(context, 0, player->GetState());
}

constexpr TCommandRow kRows[] = {
    {"l", Load},
    {"i", Clear},
    {"p", Play},
    {"s", Stop},
    {"pp", Position},
    {"ss", Size},
    {"sk", GotoFrame},
    {"vv", SetVariable},
    {"?vv", QueryVariable},
    {"v", Volume},
    {"?v", QueryVolume},
    {"?l", QueryFile},
    {"?pp", QueryPosition},
    {"?ss", QuerySize},
    {"?sk", QueryFrame},
    {"tt", QueryTotalFrames},
    {"?tt", QueryTotalFrames},
    {"?p", QueryState},
};

}  // namespace
}  // namespace flash_commands

extern constinit const TCommandTable kFlashCommands = CommandTable<flash_commands::kRows>();

}  // namespace kiv
