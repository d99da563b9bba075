/*
 * Fills the program's settings records from key=value text and writes the player's part back.
 * InitSystemSettings sets the start values. ReadGameSettings, ReadUserSettings, LoadVoiceData and
 * LoadFontData then overwrite or extend fields from the whole text of a stream, with each lookup
 * going through TSettingsText and the small value helpers below. WriteUserSettings edits the text
 * already in a stream, so loading and saving the player's file and CopyUserSettings all pass
 * through the same text form. ApplyFontSettings needs the font choices to be loaded first; it
 * settles each slot's name and hands the slot to FontSlotApplyHook.
 */
#include "foundation/SystemConfigLib.h"

#include <cstdio>
#include <optional>
#include <unordered_map>

#include "foundation/ErrorLogLib.h"
#include "foundation/FoundationTexts.h"
#include "foundation/MessageTexts.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "foundation/uSettingsText.h"
#include "platform/files.h"
#include "platform/fonts.h"

namespace kiv {

// InitSystemSettings gives SystemSettings its start values and resets DefaultSettings to a
// default-constructed record.
TSystemData SystemSettings;
TSystemData DefaultSettings;
std::string ScriptVersionText;
// ApplyFontSettings calls this once per slot when it is set; while it is null, slot names are
// still chosen but nothing is loaded.
TFontSlotApplyHook FontSlotApplyHook = nullptr;

namespace {

// The whole content of a stream, whatever its position.
std::string StreamText(TStream& stream) {
  // Rewinding before reading Size bytes means a stream just written, as in CopyUserSettings, is
  // read from its start and not from its end.
  std::string bytes;
  stream.Rewind();
  stream.ReadBytes(bytes, static_cast<size_t>(stream.Size()));
  return bytes;
}

// An integer as the settings files hold it: decimal, or "$" and hexadecimal
// digits (ParseIntegerText).
std::optional<int64_t> ParseInteger(std::string_view text, int bits) {
  return ParseIntegerText(text, bits, false);
}

// A missing key and a value that ParseInteger rejects both give the fallback, so "ScreenWidth=abc"
// reads as 800 in ReadGameSettings; a parsed value is narrowed to int32_t.
int32_t IntValue(const TSettingsText& text, std::string_view key, int32_t fallback) {
  const std::optional<std::string_view> value = text.Find(key);
  if (!value) return fallback;
  const std::optional<int64_t> number = ParseInteger(*value, 32);
  return number ? static_cast<int32_t>(*number) : fallback;
}

// IntValue kept to at most Cap; a value above it is logged once, as the
// settings are read (the game goes on with the cap).
int32_t CappedIntValue(const TSettingsText& text, std::string_view key, int32_t fallback, int32_t cap) {
  // Only values above the cap change. QuickSaveCount=5000 with a cap of 1000 logs a line ending in
  // "QuickSaveCount=1000" and returns 1000, while a fallback or a smaller value comes back as it
  // is.
  const int32_t value = IntValue(text, key, fallback);
  if (value <= cap) return value;
  std::string line = std::string("[ERROR]:") + config_texts::kValueCapped;
  line.append(key);
  line += "=" + std::to_string(cap);
  AppendErrorLogLine(line);
  return cap;
}

// Only a present key reaches ParseBoolText, and it gets the same fallback for text it does not
// take as a flag.
bool FlagValue(const TSettingsText& text, std::string_view key, bool fallback) {
  const std::optional<std::string_view> value = text.Find(key);
  return value ? ParseBoolText(*value, fallback) : fallback;
}

// A missing key and an empty value both give "", so callers such as the DefaultFont check cannot
// tell them apart.
std::string TextValue(const TSettingsText& text, std::string_view key) {
  const std::optional<std::string_view> value = text.Find(key);
  return value ? std::string(*value) : std::string();
}

// Builds a numbered key: "ExVolume[%d]" with 4 gives "ExVolume[4]". snprintf stops at the 64-byte
// buffer.
std::string Indexed(const char* format, int32_t i) {
  char key[64];
  std::snprintf(key, sizeof key, format, static_cast<int>(i));
  return key;
}

// Two-index form used for "font[%d].list[%d]": slot 2 and entry 5 give "font[2].list[5]".
std::string Indexed(const char* format, int32_t i, int32_t j) {
  char key[64];
  std::snprintf(key, sizeof key, format, static_cast<int>(i), static_cast<int>(j));
  return key;
}

// Blanks and control characters off both ends.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Lengths are compared first, then both sides are lowered with SjisAsciiLowerCase, so "Terminal"
// matches "terminal".
bool SameAsciiText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SjisAsciiLowerCase(a) == SjisAsciiLowerCase(b);
}

// The folder part of a game path ("" for a name without one).
std::string GameFolderOf(std::string_view path) {
  // Keeps the index of the last separator, so "GameData\System\config.txt" gives
  // "GameData\System". Stepping by SjisCharSize means only bytes that start a character are tested
  // as separators.
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); i += SjisCharSize(path, i))
    if (path[i] == '\\' || path[i] == '/') cut = i;
  return std::string(path.substr(0, cut));
}

// The installed families offered for "system", "system_fix" or
// "system_pro": vertical variants ("@" names) and the old raster families
// are left out.
std::vector<std::string> SystemFontChoices(platform::TFontPitch pitch) {
  std::vector<std::string> choices;
  for (std::string& name : platform::JapaneseFontFamilies(pitch)) {
    if (name.empty() || name[0] == '@') continue;
    bool raster = false;
    // The comparison ignores letter case, so "Small Fonts" is dropped just as "small fonts" is.
    for (const char* old : {"terminal", "system", "fixedsys", "small fonts"})
      raster |= SameAsciiText(name, old);
    if (!raster) choices.push_back(std::move(name));
  }
  return choices;
}

void AddFontChoice(TSystemData& settings, int32_t slot, std::string name, const char* kind) {
  // Names and kinds are pushed together so that entry k of FontChoiceKinds is the kind of choice
  // k; ApplyFontSettings reads kinds[0] as the kind of the first choice.
  settings.FontChoiceNames[size_t(slot)].push_back(std::move(name));
  settings.FontChoiceKinds[size_t(slot)].push_back(kind);
}

}  // namespace

void InitSystemSettings() {
  // The values are built in a fresh record and assigned whole, so every field not set here, lists
  // included, goes back to its default-constructed value.
  TSystemData start;
  start.ScreenWidth = 800;
  start.ScreenHeight = 600;
  start.GameTitle = "UnTitled";
  start.ThumWidth = 96;
  start.ThumHeight = 72;
  start.DefaultFont = config_texts::kDefaultFont;
  start.FullScreen = 0;
  start.ColorMode = 1;
  start.FPSLimit = 40;
  start.Interlace = 0;
  start.StreamLength = 131072;
  start.MovieDecoder = 1;
  start.CRCCheck = 1;
  start.ScriptFrameSkip = 1;
  start.BGMVolume = start.VOICEVolume = start.SEVolume = 255;
  // Some start values differ from the readers' defaults for a missing key (MessageSpeed is 10 here
  // and 20 in ReadUserSettings; ThumWidth is 96 here and 128 in ReadGameSettings). They hold only
  // until a settings stream is read.
  start.MessageSpeed = 10;
  start.MessageAlpha = 255;
  start.AutoPlayWaitTime = 100;
  start.AutoPlayClickTime = 2000;
  start.ActorVolume.fill(255);
  start.ActorMute.fill(0);
  // Group 0 starts with the single name "*"; LoadVoiceData replaces the list of every group, this
  // one included.
  start.ActorNames[0] = {"*"};
  SystemSettings = start;
  DefaultSettings = TSystemData();
  MessageTexts.Clear();
}

void FreeSystemSettingsLists() {
  // Only the three list arrays of each record are emptied; every other field keeps its value.
  for (TSystemData* settings : {&SystemSettings, &DefaultSettings}) {
    for (TStringList& list : settings->FontChoiceNames) list.clear();
    for (TStringList& list : settings->FontChoiceKinds) list.clear();
    for (TStringList& list : settings->ActorNames) list.clear();
  }
  MessageTexts.Clear();
}

void ReadGameSettings(TSystemData& Settings, TStream* Stream) {
  if (!Stream) return;
  const TSettingsText text(StreamText(*Stream));
  TSystemData& s = Settings;
  // Each game field is assigned, so a key missing from the file resets its field to the default
  // given here rather than keeping an earlier value.
  s.ScreenWidth = IntValue(text, "ScreenWidth", 800);
  s.ScreenHeight = IntValue(text, "ScreenHeight", 600);
  s.GameTitle = TextValue(text, "GameTitle");
  s.FormCaption = TextValue(text, "FormCaption");
  // Read as a 64-bit integer; only the low 24 bits seed the scrambling.
  const std::optional<std::string_view> codeKey = text.Find("CodeKey");
  const std::optional<int64_t> code = codeKey ? ParseInteger(*codeKey, 64) : std::nullopt;
  // A missing or unparsable key gives 47193 before the mask. A negative value such as -1 becomes
  // 16777215 (0xFFFFFF), so CodeKey always lands in 0..16777215.
  s.CodeKey = static_cast<int32_t>((code ? *code : 47193) & 0xFFFFFF);
  s.FormCloseEventLabel = TextValue(text, "FormCloseEventLabel");
  s.FormMinimizeEnableEventLabel = TextValue(text, "FormMinimizeEnableEventLabel");
  s.FormMinimizeDisableEventLabel = TextValue(text, "FormMinimizeDisableEventLabel");
  s.MinimizeSystemStop = IntValue(text, "MinimizeSystemStop", 0);
  s.OldFileErrorLevel = FlagValue(text, "OldFileErrorLevel", true);
  s.OldLoadTimeInvalidity = FlagValue(text, "OldLoadTimeInvalidity", true);
  s.OldPlayModeAutoCancel = FlagValue(text, "OldPlayModeAutoCancel", true);
  s.OldFilePackMBCSMode = FlagValue(text, "OldFilePackMBCSMode", true);
  // Counts and sizes that set how much work a save or a screen does are
  // kept to what a game can use.
  s.ThumWidth = CappedIntValue(text, "ThumWidth", 128, kMaxThumbnailSide);
  s.ThumHeight = CappedIntValue(text, "ThumHeight", 96, kMaxThumbnailSide);
  s.QuickSaveCount = CappedIntValue(text, "QuickSaveCount", 8, kMaxQuickSaveCount);
  s.ConfigStartupSkip = FlagValue(text, "ConfigStartupSkip", true);
  s.ConfigSoundTab = FlagValue(text, "ConfigSoundTab", true);
  s.ConfigGamePadTab = FlagValue(text, "ConfigGamePadTab", true);
  s.ConfigSpecTab = FlagValue(text, "ConfigSpecTab", true);
  s.ConfigOptionTab = FlagValue(text, "ConfigOptionTab", true);
  s.ConfigMovie = FlagValue(text, "ConfigMovie", true);
  s.ConfigCRC = FlagValue(text, "ConfigCRC", true);
  s.ConfigSurfaceMemory = FlagValue(text, "ConfigSurfaceMemory", true);
  s.ConfigForceWindowMode = FlagValue(text, "ConfigForceWindowMode", false);
  s.MulSEVolume = IntValue(text, "MulSEVolume", 256);
  s.MulBGMVolume = IntValue(text, "MulBGMVolume", 256);
  s.MulVOICEVolume = IntValue(text, "MulVOICEVolume", 256);
  s.DefaultFont = TextValue(text, "DefaultFont");
  // A missing or empty DefaultFont takes kDefaultFont, so the fallback used by ApplyFontSettings
  // is kDefaultFont rather than "".
  if (s.DefaultFont.empty()) s.DefaultFont = config_texts::kDefaultFont;
  for (int32_t i = 0; i < kPluginSlotCount; ++i) {
    // "path, type": blanks dropped; without a comma the type is empty.
    const std::vector<std::string> items =
        SplitText(",", TextValue(text, Indexed("DLLObject[%d]", i)), true, true, 2);
    s.DLLObjectPath[size_t(i)] = items[0];
    s.DLLObjectType[size_t(i)] = items[1];
  }
}

void ReadUserSettings(TSystemData& Settings, TStream* Stream) {
  if (!Stream) return;
  const TSettingsText text(StreamText(*Stream));
  TSystemData& s = Settings;
  // As in the game reader, each user field is assigned, with the default named here for a missing
  // key; the font choices and voice names are left alone.
  s.FullScreen = IntValue(text, "FullScreen", 0);
  s.SurfaceMemory = IntValue(text, "SurfaceMemory", 0);
  s.ColorMode = IntValue(text, "ColorMode", 1);
  s.FPSLimit = IntValue(text, "FPSLimit", 40);
  s.StreamLength = IntValue(text, "StreamLength", 131072);
  s.Interlace = IntValue(text, "Interlace", 0);
  s.CacheSize = IntValue(text, "CacheSize", 0);
  s.MovieDecoder = IntValue(text, "MovieDecoder", 1);
  s.CRCCheck = IntValue(text, "CRCCheck", 1);
  s.TaskTrayMode = IntValue(text, "TaskTrayMode", 0);
  s.ForceDirectSoundMode = IntValue(text, "ForceDirectSoundMode", 0);
  // This default of 0 differs from the start value of 1 in InitSystemSettings, so a file without
  // this key turns frame skipping off.
  s.ScriptFrameSkip = IntValue(text, "ScriptFrameSkip", 0);
  s.Force43AspectMode = IntValue(text, "Force43AspectMode", 1);
  for (int32_t i = 0; i < kFontSlotCount; ++i) {
    const size_t slot = size_t(i);
    s.FontName[slot] = TextValue(text, Indexed("Font[%d].Name", i));
    // WriteUserSettings stores an empty name as "none", so it reads back as empty and
    // ApplyFontSettings then picks the slot's font.
    if (s.FontName[slot] == "none") s.FontName[slot].clear();
    s.FontStyle[slot] = IntValue(text, Indexed("Font[%d].Style", i), 0);
    s.FontAA[slot] = IntValue(text, Indexed("Font[%d].AA", i), 1);
    // The writer stores this as "$" followed by hexadecimal digits, which IntValue reads back as
    // hexadecimal: "$FF8000" gives 0xFF8000.
    s.FontStyleColor[slot] = IntValue(text, Indexed("Font[%d].StyleColor", i), 0);
  }
  s.BGMVolume = IntValue(text, "BGMVolume", 255);
  s.VOICEVolume = IntValue(text, "VOICEVolume", 255);
  s.SEVolume = IntValue(text, "SEVolume", 255);
  s.BGMMute = IntValue(text, "BGMMute", 0);
  s.VOICEMute = IntValue(text, "VOICEMute", 0);
  s.SEMute = IntValue(text, "SEMute", 0);
  for (int32_t i = 0; i < kExVolumeCount; ++i) {
    s.ExVolume[size_t(i)] = IntValue(text, Indexed("ExVolume[%d]", i), 255);
    s.ExMute[size_t(i)] = IntValue(text, Indexed("ExMute[%d]", i), 0);
  }
  s.MessageSpeed = IntValue(text, "MessageSpeed", 20);
  s.MessageAlpha = IntValue(text, "MessageAlpha", 255);
  s.AutoPlayWaitTime = IntValue(text, "AutoPlayWaitTime", 100);
  s.AutoPlayClickTime = IntValue(text, "AutoPlayClickTime", 3000);
  for (int32_t i = 0; i < kVoiceGroupCount; ++i) {
    s.ActorVolume[size_t(i)] = IntValue(text, Indexed("ActorVolume[%d]", i), 255);
    s.ActorMute[size_t(i)] = IntValue(text, Indexed("ActorMute[%d]", i), 0);
  }
}

void WriteUserSettings(const TSystemData& Settings, TStream* Stream) {
  if (!Stream) return;
  // An empty stream, as in CopyUserSettings, yields a text that holds just the keys set below.
  TSettingsText text(StreamText(*Stream));
  const TSystemData& s = Settings;
  // Integers are written in decimal; only StyleColor below uses the "$" hexadecimal form.
  auto number = [&text](std::string_view key, int32_t value) { text.Set(key, std::to_string(value)); };
  number("FullScreen", s.FullScreen);
  number("SurfaceMemory", s.SurfaceMemory);
  number("ColorMode", s.ColorMode);
  number("FPSLimit", s.FPSLimit);
  number("StreamLength", s.StreamLength);
  number("Interlace", s.Interlace);
  number("CacheSize", s.CacheSize);
  number("MovieDecoder", s.MovieDecoder);
  number("CRCCheck", s.CRCCheck);
  number("TaskTrayMode", s.TaskTrayMode);
  number("ForceDirectSoundMode", s.ForceDirectSoundMode);
  number("ScriptFrameSkip", s.ScriptFrameSkip);
  number("Force43AspectMode", s.Force43AspectMode);
  for (int32_t i = 0; i < kFontSlotCount; ++i) {
    const size_t slot = size_t(i);
    text.Set(Indexed("Font[%d].Name", i), s.FontName[slot].empty() ? "none" : s.FontName[slot]);
    number(Indexed("Font[%d].Style", i), s.FontStyle[slot]);
    number(Indexed("Font[%d].AA", i), s.FontAA[slot]);
    char color[16];
    // The cast through uint32_t keeps a negative value from printing with a sign, and %06X pads to
    // at least six digits, so 255 becomes "$0000FF" and -1 becomes "$FFFFFFFF".
    std::snprintf(color, sizeof color, "$%06X",
                  static_cast<unsigned>(static_cast<uint32_t>(s.FontStyleColor[slot])));
    text.Set(Indexed("Font[%d].StyleColor", i), color);
  }
  number("BGMVolume", s.BGMVolume);
  number("VOICEVolume", s.VOICEVolume);
  number("SEVolume", s.SEVolume);
  number("BGMMute", s.BGMMute);
  number("VOICEMute", s.VOICEMute);
  number("SEMute", s.SEMute);
  for (int32_t i = 0; i < kExVolumeCount; ++i) {
    number(Indexed("ExVolume[%d]", i), s.ExVolume[size_t(i)]);
    number(Indexed("ExMute[%d]", i), s.ExMute[size_t(i)]);
  }
  number("MessageSpeed", s.MessageSpeed);
  number("MessageAlpha", s.MessageAlpha);
  number("AutoPlayWaitTime", s.AutoPlayWaitTime);
  number("AutoPlayClickTime", s.AutoPlayClickTime);
  // A voice group at full volume and not muted is what a missing line
  // reads as: it takes no line.
  for (int32_t i = 0; i < kVoiceGroupCount; ++i) {
    const std::string volume = Indexed("ActorVolume[%d]", i);
    const std::string mute = Indexed("ActorMute[%d]", i);
    if (s.ActorVolume[size_t(i)] == 255)
      text.Remove(volume);
    else
      number(volume, s.ActorVolume[size_t(i)]);
    // A group at volume 200 and mute 0 keeps an ActorVolume line and loses its ActorMute line.
    if (s.ActorMute[size_t(i)] == 0)
      text.Remove(mute);
    else
      number(mute, s.ActorMute[size_t(i)]);
  }
  const std::string bytes = text.Text();
  // The stream is emptied before writing, so when the new text is shorter than the old content, no
  // tail of the old bytes is left after it.
  Stream->SetSize(0);
  Stream->Rewind();
  Stream->WriteBytes(bytes);
}

void CopyUserSettings(const TSystemData& From, TSystemData& To) {
  // Only user keys reach the text, so To keeps its game fields and lists; ReadUserSettings rewinds
  // the stream itself.
  TMemoryStream text;
  WriteUserSettings(From, &text);
  ReadUserSettings(To, &text);
}

bool LoadUserSettingsFile(TSystemData& Settings, std::string_view FileName) {
  if (!platform::GameFileExists(FileName)) return false;
  std::string bytes;
  if (!platform::ReadGameFile(FileName, bytes)) return false;
  TMemoryStream stream(bytes.data(), bytes.size());
  ReadUserSettings(Settings, &stream);
  return true;
}

bool SaveUserSettingsFile(const TSystemData& Settings, std::string_view FileName) {
  // The file's own lines (comments, keys of other versions) are kept.
  std::string old;
  // An existing file that cannot be read stops the save before anything is written, so its lines
  // are not replaced by a text built from nothing; a missing file starts from empty text.
  if (platform::GameFileExists(FileName) && !platform::ReadGameFile(FileName, old)) return false;
  TMemoryStream text(old.data(), old.size());
  WriteUserSettings(Settings, &text);
  // The folder is made only once the text is ready; if it cannot be created, the function returns
  // false with nothing written.
  const std::string folder = GameFolderOf(FileName);
  if (!folder.empty() && !platform::GameFolderExists(folder) && !platform::CreateGameFolders(folder))
    return false;
  // Never "delete, then write": the file is replaced in one step, and the
  // one it replaces becomes the ".bak" copy.
  return platform::WriteGameFileKeepingBackup(
      FileName, std::string_view(reinterpret_cast<const char*>(text.Memory()), size_t(text.Size())));
}

void LoadVoiceData(TSystemData& Settings, TStream* Stream) {
  if (!Stream) return;
  const TSettingsText text(StreamText(*Stream));
  for (int32_t i = 0; i < kVoiceGroupCount; ++i)
    Settings.ActorNames[size_t(i)] = SplitText(",", TextValue(text, Indexed("act[%d]", i)), true, true);
}

void LoadFontData(TSystemData& Settings, TStream* Stream) {
  if (!Stream) return;
  const TSettingsText text(StreamText(*Stream));
  // The lists are appended to, so a second call repeats every choice; empty them first through
  // FreeSystemSettingsLists.
  for (int32_t slot = 0; slot < kFontSlotCount; ++slot) {
    for (int32_t entry = 0; entry < kFontDataEntryCount; ++entry) {
      // The value is trimmed before matching, so " System " still counts as the "system" keyword,
      // and an entry that is all blanks is skipped.
      const std::string value(Trimmed(TextValue(text, Indexed("font[%d].list[%d]", slot, entry))));
      if (value.empty()) continue;
      std::optional<platform::TFontPitch> pitch;
      if (SameAsciiText(value, "system")) pitch = platform::TFontPitch::Any;
      if (SameAsciiText(value, "system_fix")) pitch = platform::TFontPitch::Fixed;
      if (SameAsciiText(value, "system_pro")) pitch = platform::TFontPitch::Variable;
      // Any other value is stored as one bitmap choice, unchanged apart from trimming.
      if (!pitch) {
        AddFontChoice(Settings, slot, value, kFontKindBitmap);
        continue;
      }
      // One keyword may add many choices, all of kind kFontKindSystem, in the order the platform
      // lists them; if no installed family passes the filter, it adds none.
      for (std::string& name : SystemFontChoices(*pitch))
        AddFontChoice(Settings, slot, std::move(name), kFontKindSystem);
    }
  }
}

void ApplyFontSettings(TSystemData& Settings) {
  for (int32_t i = 0; i < kFontSlotCount; ++i) {
    const size_t slot = size_t(i);
    // The name is trimmed first, so a name read with surrounding blanks still matches its choice
    // and is stored back trimmed.
    std::string name(Trimmed(Settings.FontName[slot]));
    const TStringList& choices = Settings.FontChoiceNames[slot];
    const TStringList& kinds = Settings.FontChoiceKinds[slot];
    if (choices.empty()) {
      name = Settings.DefaultFont;
    } else {
      // Both sides use the locale lower-casing, so the name "myfont" matches a choice "MyFont" and
      // keeps the spelling it was given.
      const std::string lowered = SjisLocaleLowerCase(name);
      bool offered = false;
      for (const std::string& choice : choices) offered |= SjisLocaleLowerCase(choice) == lowered;
      // With choices ["Alpha" (bitmap), "Beta"], the name "Gamma" becomes "Alpha". When the first
      // choice is a system family, an unmatched name becomes DefaultFont even though other choices
      // exist.
      if (!offered) name = !kinds.empty() && kinds[0] != kFontKindSystem ? choices[0] : Settings.DefaultFont;
    }
    Settings.FontName[slot] = name;
    // The hook runs right after this slot's name is stored, so it sees the new names for slots up
    // to i and the old names of the later slots.
    if (FontSlotApplyHook) FontSlotApplyHook(i, Settings);
  }
}

}  // namespace kiv
