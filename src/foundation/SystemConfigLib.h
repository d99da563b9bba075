// The settings record of the whole program: `SystemSettings` holds the
// current settings, `DefaultSettings` the game's defaults for the player's
// choices. Only the fields the main window and the engine object read so far
// are here; the settings files and their readers and writers join them.
#pragma once
#include <cstdint>
#include <string>

namespace kiv {

struct TSystemData {
  // Game fields ("System\etc\Game.dat").
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  std::string GameTitle;
  std::string FormCaption;
  int32_t MinimizeSystemStop = 0;
  std::string FormCloseEventLabel;
  std::string FormMinimizeEnableEventLabel;
  std::string FormMinimizeDisableEventLabel;
  bool OldPlayModeAutoCancel = false;
  bool OldFilePackMBCSMode = false;
  std::string DefaultFont;
  int32_t QuickSaveCount = 0;
  bool ConfigStartupSkip = false;
  bool ConfigForceWindowMode = false;

  // User fields ("GameData\System\config.txt").
  int32_t FullScreen = 0;
  int32_t FPSLimit = 0;
  int32_t Interlace = 0;
  int32_t StreamLength = 0;
  int32_t CRCCheck = 0;
  int32_t SurfaceMemory = 0;
  int32_t TaskTrayMode = 0;
  int32_t ScriptFrameSkip = 0;

  // Set by the running script thread while it skips.
  bool SkipActive = false;
};

extern TSystemData SystemSettings;
extern TSystemData DefaultSettings;

// Puts the start values into `SystemSettings` (before any file is read) and
// empties `DefaultSettings`.
void InitSystemSettings();

}  // namespace kiv
