/*
 * Keeps the ordered table of per-subsystem reset functions and runs it. It runs forward, lowest
 * layer first, to bring process state back to how the program starts, and backward at shutdown, so
 * a layer is reset before the layers it builds on.
 */
#include "engine/app/KivProcessState.h"

#include <array>

#include "engine/reader/BRegExpLib.h"
#include "engine/reader/KivReplaceHooks.h"
#include "engine/thread/KivScriptPosition.h"
#include "engine/thread/KivScriptTrace.h"
#include "foundation/ProcessState.h"
#include "graphics/ProcessState.h"
#include "objects/ProcessState.h"
#include "platform/process_state.h"
#include "screens/ProcessState.h"
#include "sound/ProcessState.h"

namespace kiv {

namespace {

// The order is the contract: ResetProcessState walks this front to back and ShutDownProcessState
// back to front, so a new subsystem goes in at its layer's place.
constexpr std::array<TProcessStateOwner, 7> kOwners = {{
    {"platform", &platform::ResetPlatformState},
    {"foundation", &ResetFoundationState},
    {"sound", &ResetSoundState},
    {"graphics", &ResetGraphicsState},
    {"objects", &ResetObjectsState},
    {"screens", &ResetScreensState},
    {"engine", &ResetEngineState},
}};

}  // namespace

std::span<const TProcessStateOwner> ProcessStateOwners() {
  return kOwners;
}

void ResetEngineState() {
  FreeBregExpDLL();
  FreeScriptReplaceDLL();
  // Assigning a default-constructed record drops every replacement hook a game installed.
  ScriptReplaceHooks() = TScriptReplaceHooks();
  ForgetLooseDataFolders();
  ClosePlayerScriptTrace();
}

void ResetProcessState() {
  for (const TProcessStateOwner& owner : kOwners) owner.Reset();
}

void ShutDownProcessState() {
  for (auto it = kOwners.rbegin(); it != kOwners.rend(); ++it) it->Reset();
}

}  // namespace kiv
