/*
 * Default bodies of the script thread, for a thread that holds no script. The frame step only
 * clears the request, drawing and statements do nothing, every permission and save entry answers
 * false, and there is no graphic.
 */
#include "engine/KivScriptLib.h"

#include <utility>

#include "foundation/SystemConfigLib.h"

namespace kiv {

TKivScript::TKivScript(std::string name) : name_(std::move(name)) {}
TKivScript::~TKivScript() = default;

bool TKivScript::Setup(TKivScript*) { return true; }

// Mode goes back to smNormal as well, so a reset thread leaves no play mode running.
void TKivScript::Reset() {
  Request = srNone;
  RequestLabel.clear();
  PendingEventText.clear();
  Mode = smNormal;
}

void TKivScript::FrameStep(int64_t, bool, bool) { Request = srNone; }
void TKivScript::DrawScene(bool, bool, int32_t) {}
void TKivScript::ExecuteText(const std::string&) {}
void TKivScript::RaiseEvent(const std::string&, int32_t) {}

// Without force the mode stays unless the game's OldPlayModeAutoCancel setting is on. Leaving a
// mode also turns off the process-wide SkipActive flag.
void TKivScript::CancelAutoSkip(bool force) {
  if (!force && !SystemSettings.OldPlayModeAutoCancel) return;
  Mode = smNormal;
  SystemSettings.SkipActive = false;
}

void TKivScript::InputPause() {}

bool TKivScript::ViewAllowed() { return false; }
bool TKivScript::AutoAllowed() { return false; }
bool TKivScript::SkipAllowed() { return false; }
bool TKivScript::SkipAllowedUnread() { return false; }

bool TKivScript::SaveGame(const std::string&, bool) { return false; }
bool TKivScript::LoadGame(const std::string&) { return false; }
bool TKivScript::SceneReturnPossible() { return false; }
bool TKivScript::SceneReturn() { return false; }

std::string TKivScript::PositionText() { return std::string(); }
bool TKivScript::VideoPlaying() { return false; }
TKivGraphic* TKivScript::Graphic() { return nullptr; }

}  // namespace kiv
