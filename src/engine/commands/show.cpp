// Commands of the "show" object: the engine's one movie player, shared by
// both script threads (so never the parent thread's). Loading, clearing and
// playing hold the running thread's statements for two frames, so that the
// movie's picture can settle before the script goes on.
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/ErrorLogLib.h"
#include "graphics/animation/KivDirectShow.h"

namespace kiv {

namespace show_commands {
namespace {

// The engine's movie player; nullptr while there is none (between the two
// halves of a screen-mode change, or in a thread without services).
TKivDirectShowPlayer* Player(TCommandContext& context) {
  // Every command below checks this pointer before use, so a command given while there is no
  // player does nothing, and a query sets no result.
  return ServicesOf(context.Thread).VideoPlayer;
}

void Load(TCommandContext& context) {
  const std::string file = TextArgument(context, 1);
  TKivDirectShowPlayer* player = Player(context);
  // A missing player and a failed open are logged the same way, with the file name appended to the
  // message.
  if (!player || !player->Open(file)) LogError(std::string(media_texts::kMovieLoadFailed) + file);
  // The hold is set whether or not the movie loaded, so the script waits the same way after a
  // failed load.
  SetFrameHold(context.Thread, 0);
}

void Clear(TCommandContext& context) {
  if (TKivDirectShowPlayer* player = Player(context)) player->Clear();
  SetFrameHold(context.Thread, 0);
}

void Play(TCommandContext& context) {
  if (TKivDirectShowPlayer* player = Player(context)) player->Play();
  SetFrameHold(context.Thread, 0);
}

// Unlike Play, pausing sets no frame hold, so the script goes on at once.
void Pause(TCommandContext& context) {
  if (TKivDirectShowPlayer* player = Player(context)) player->Pause();
}

void Position(TCommandContext& context) {
  // The arguments are read before the player is looked up and are passed on unchecked; any limits
  // are the player's own.
  const int32_t x = IntArgument(context, 1);
  const int32_t y = IntArgument(context, 2);
  if (TKivDirectShowPlayer* player = Player(context)) player->SetPosition(x, y);
}

void Size(TCommandContext& context) {
  const int32_t width = IntArgument(context, 1);
  const int32_t height = IntArgument(context, 2);
  if (TKivDirectShowPlayer* player = Player(context)) player->SetSize(width, height);
}

void Seek(TCommandContext& context) {
  // A millisecond offset into the movie, handed to the player as written.
  const int32_t ms = IntArgument(context, 1);
  if (TKivDirectShowPlayer* player = Player(context)) player->SeekMs(ms);
}

void Volume(TCommandContext& context) {
  const int32_t volume = IntArgument(context, 1);
  if (TKivDirectShowPlayer* player = Player(context)) player->SetVolume(volume);
}

// The name kept in the player's record. The table binds both "?l" and "?v" to this query.
void QueryFile(TCommandContext& context) {
  BeginQuery(context);
  if (TKivDirectShowPlayer* player = Player(context))
    SetResultStr(context, 0, player->Record().Get(DirectShowRecord::FileName));
}

void QueryPosition(TCommandContext& context) {
  BeginQuery(context);
  // Position and size come from the player's record, not from the picture, and fill integer
  // results 0 and 1.
  if (TKivDirectShowPlayer* player = Player(context)) {
    SetResultInt(context, 0, player->Record().Get(DirectShowRecord::X));
    SetResultInt(context, 1, player->Record().Get(DirectShowRecord::Y));
  }
}

void QuerySize(TCommandContext& context) {
  BeginQuery(context);
  if (TKivDirectShowPlayer* player = Player(context)) {
    SetResultInt(context, 0, player->Record().Get(DirectShowRecord::Width));
    SetResultInt(context, 1, player->Record().Get(DirectShowRecord::Height));
  }
}

void QuerySeek(TCommandContext& context) {
  BeginQuery(context);
  // The current playback time in milliseconds, as the player reports it.
  if (TKivDirectShowPlayer* player = Player(context)) SetResultInt(context, 0, player->PositionMs());
}

void QueryDuration(TCommandContext& context) {
  BeginQuery(context);
  if (TKivDirectShowPlayer* player = Player(context)) SetResultInt(context, 0, player->DurationMs());
}

void QueryPlaying(TCommandContext& context) {
  BeginQuery(context);
  // Result 1 only when GetState returns 2, otherwise 0; without a player no result is set.
  if (TKivDirectShowPlayer* player = Player(context))
    SetResultInt(context, 0, player->GetState() == 2 ? 1 : 0);
}

// "tt" and "?tt" both answer the duration; there is no command that sets it.
constexpr TCommandRow kRows[] = {
    {"l", Load},          {"i", Clear},           {"p", Play},
    {"s", Pause},         {"pp", Position},       {"ss", Size},
    {"sk", Seek},         {"v", Volume},          {"?l", QueryFile},
    {"?v", QueryFile},    {"?pp", QueryPosition}, {"?ss", QuerySize},
    {"?sk", QuerySeek},   {"tt", QueryDuration},  {"?tt", QueryDuration},
    {"?p", QueryPlaying},
};

}  // namespace
}  // namespace show_commands

// The command table is built from kRows when the program is compiled.
extern constinit const TCommandTable kDirectShowCommands = CommandTable<show_commands::kRows>();

}  // namespace kiv
