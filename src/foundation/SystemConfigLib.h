// The settings record of the whole program: `SystemSettings` holds the
// current settings (read and written by every subsystem), `DefaultSettings`
// the game's defaults for the player's choices (used to reset them).
//
// The game fields come from the game's "System\etc\Game.dat", the user
// fields from the player's "GameData\System\config.txt" (the game's
// defaults for them from "System\etc\Config.txt"), the font choices from
// "system\font\fontdata.dat" and the speaker names of the voice groups from
// "system\voice\voicedata.dat". All of them are key=value text files: one
// key, "=" and a value per line, keys matched in any letter case, the value
// of a key being everything after the first "=" of the first line with that
// key. Integers are read with a default, which also stands in for a value
// that is no valid integer ("$" starts a hexadecimal one); flags are
// "TRUE" / "FALSE" in any case, else their default.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TStream;

constexpr int32_t kPluginSlotCount = 16;
constexpr int32_t kFontSlotCount = 8;
constexpr int32_t kExVolumeCount = 13;
constexpr int32_t kVoiceGroupCount = 32;
// Entries per font slot in "system\font\fontdata.dat".
constexpr int32_t kFontDataEntryCount = 32;

// Kinds of a font choice: an installed system font family, or a bitmap font
// (".of" files in "system\font\").
inline constexpr char kFontKindSystem[] = "0";
inline constexpr char kFontKindBitmap[] = "1";

using TStringList = std::vector<std::string>;

struct TSystemData {
  // Game fields ("System\etc\Game.dat").
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  std::string GameTitle;
  std::string FormCaption;  // the caption template ("%%%fps", "%%%limit", "%%%cpu")
  int32_t CodeKey = 0;      // low 24 bits: the seed of the save-data scrambling
  int32_t MinimizeSystemStop = 0;
  std::string FormCloseEventLabel;
  std::string FormMinimizeEnableEventLabel;
  std::string FormMinimizeDisableEventLabel;
  bool OldFileErrorLevel = false;
  bool OldLoadTimeInvalidity = false;
  bool OldPlayModeAutoCancel = false;
  bool OldFilePackMBCSMode = false;  // decides SjisLowerCaseMode
  int32_t ThumWidth = 0;
  int32_t ThumHeight = 0;
  std::array<std::string, kPluginSlotCount> DLLObjectPath;
  std::array<std::string, kPluginSlotCount> DLLObjectType;
  std::string DefaultFont;
  int32_t QuickSaveCount = 0;
  // Switches of the settings and start-up forms.
  bool ConfigStartupSkip = false;
  bool ConfigSoundTab = false;
  bool ConfigGamePadTab = false;
  bool ConfigSpecTab = false;
  bool ConfigOptionTab = false;
  bool ConfigMovie = false;
  bool ConfigCRC = false;
  bool ConfigSurfaceMemory = false;
  bool ConfigForceWindowMode = false;
  // Volume multipliers, 256 = 1.0.
  int32_t MulBGMVolume = 0;
  int32_t MulVOICEVolume = 0;
  int32_t MulSEVolume = 0;

  // Font choices per slot ("system\font\fontdata.dat"): the names offered
  // and, parallel, their kinds (kFontKindSystem or kFontKindBitmap).
  std::array<TStringList, kFontSlotCount> FontChoiceNames;
  std::array<TStringList, kFontSlotCount> FontChoiceKinds;

  // User fields ("GameData\System\config.txt").
  int32_t FullScreen = 0;
  int32_t ColorMode = 0;
  int32_t FPSLimit = 0;
  int32_t Interlace = 0;
  int32_t StreamLength = 0;
  int32_t CacheSize = 0;
  int32_t MovieDecoder = 0;
  int32_t CRCCheck = 0;
  int32_t SurfaceMemory = 0;
  int32_t TaskTrayMode = 0;
  int32_t ForceDirectSoundMode = 0;
  int32_t ScriptFrameSkip = 0;
  int32_t Force43AspectMode = 0;
  std::array<int32_t, kFontSlotCount> FontAA{};
  std::array<int32_t, kFontSlotCount> FontStyle{};
  std::array<int32_t, kFontSlotCount> FontStyleColor{};  // 0x00RRGGBB
  std::array<std::string, kFontSlotCount> FontName;
  int32_t BGMVolume = 0;
  int32_t VOICEVolume = 0;
  int32_t SEVolume = 0;
  int32_t BGMMute = 0;
  int32_t VOICEMute = 0;
  int32_t SEMute = 0;
  // The extra volume types 3..15.
  std::array<int32_t, kExVolumeCount> ExVolume{};
  std::array<int32_t, kExVolumeCount> ExMute{};
  int32_t MessageSpeed = 0;
  int32_t MessageAlpha = 0;
  int32_t AutoPlayWaitTime = 0;
  int32_t AutoPlayClickTime = 0;
  // Per voice group: volume, mute and the speaker names
  // ("system\voice\voicedata.dat").
  std::array<int32_t, kVoiceGroupCount> ActorVolume{};
  std::array<int32_t, kVoiceGroupCount> ActorMute{};
  std::array<TStringList, kVoiceGroupCount> ActorNames;

  // Set by the running script thread while it skips.
  bool SkipActive = false;
};

extern TSystemData SystemSettings;
extern TSystemData DefaultSettings;
// The version text a script gives the engine; the system report shows it.
extern std::string ScriptVersionText;

// The most the game's settings may ask for: quick-save files (each one is
// looked at when the player quick-saves or quick-loads) and the side of a
// save's thumbnail in pixels (no larger than the largest game screen).
inline constexpr int32_t kMaxQuickSaveCount = 1000;
inline constexpr int32_t kMaxThumbnailSide = 1024;

// The player's settings file and the game's files that feed the record.
inline constexpr char kUserSettingsFile[] = "GameData\\System\\config.txt";
inline constexpr char kGameSettingsFile[] = "System\\etc\\Game.dat";
inline constexpr char kGameDefaultsFile[] = "System\\etc\\Config.txt";
inline constexpr char kVoiceDataFile[] = "system\\voice\\voicedata.dat";
inline constexpr char kFontDataFile[] = "system\\font\\fontdata.dat";

// Puts the start values into `SystemSettings` (before any file is read),
// empties `DefaultSettings` and the message table.
void InitSystemSettings();
// Empties the lists of both records (at program end).
void FreeSystemSettingsLists();

// The readers take the whole content of the stream, whatever its position;
// without a stream nothing changes.
// The game fields from "System\etc\Game.dat".
void ReadGameSettings(TSystemData& Settings, TStream* Stream);
// The user fields; a key that is missing gives its default.
void ReadUserSettings(TSystemData& Settings, TStream* Stream);
// Sets every user key in the key=value text already in Stream (unknown keys
// and comment lines stay; a key already present keeps its line, a new one is
// appended), then replaces Stream's content with the text. A voice group at
// volume 255 and mute 0 gets no lines: lines already there are removed.
void WriteUserSettings(const TSystemData& Settings, TStream* Stream);
// Copies the user fields from one record to another, through the text form.
void CopyUserSettings(const TSystemData& From, TSystemData& To);

// Reads the player's settings file (a game path) when it exists; false,
// with the record unchanged, when it does not or cannot be read.
bool LoadUserSettingsFile(TSystemData& Settings, std::string_view FileName);
// Writes the user fields over the file's current text (its other lines
// stay). The folder is made when missing; the file is replaced in one step
// and the previous one kept as FileName + ".bak". False when it cannot be
// written; the old file is then unchanged.
bool SaveUserSettingsFile(const TSystemData& Settings, std::string_view FileName);

// The speaker names of the 32 voice groups: "act[%d]" split at ",".
void LoadVoiceData(TSystemData& Settings, TStream* Stream);
// Adds the font choices of "font[%d].list[%d]" to the lists (which are not
// emptied first): "system", "system_fix" and "system_pro" (any case) add
// the installed Japanese families (all, fixed-pitch, proportional), any
// other name one bitmap font.
void LoadFontData(TSystemData& Settings, TStream* Stream);
// The message table's loader, LoadMessageTexts, is in MessageTexts.h.

// Chooses the font of each of the eight slots and stores its name back in
// `FontName`: without choices the game's `DefaultFont`; a name that is not
// among the choices becomes the first choice when that is a bitmap font,
// else `DefaultFont`. Then hands each slot to FontSlotApplyHook, which loads
// the chosen font into the font slot (the slots live in the graphics
// subsystem, which sets the hook).
void ApplyFontSettings(TSystemData& Settings);
using TFontSlotApplyHook = void (*)(int32_t Slot, const TSystemData& Settings);
extern TFontSlotApplyHook FontSlotApplyHook;

}  // namespace kiv
