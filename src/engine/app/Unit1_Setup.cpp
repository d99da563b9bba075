// Engine set-up on the first idle call: the data, the settings, the outside
// libraries, the display and sound, then the engine object. Each failure
// shows its text and ends the program.
#include <cstdio>

#include "engine/app/TaskTray.h"
#include "engine/app/Unit1.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "objects/uScriptObjectDLL.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "screens/StartupMenuLib.h"
#include "sound/ddsd7.h"

namespace kiv {

// The three earliest failures have fixed texts: the message table may not be
// loaded yet.
using setup_texts::kNoDataText;
using setup_texts::kNoMmxText;
using setup_texts::kNoSettingsText;

// The window's rest after its repaint at the game's size, before the game
// starts.
constexpr uint32_t kSetupRestMs = 100;

void TForm1::StartupFailure(const std::string& text, const std::string& button, const std::string& console) {
  // A player who started the engine from a terminal sees why it stopped.
  std::fprintf(stderr, "kiv: %s\n", console.empty() ? platform::SjisToUtf8(text).c_str() : console.c_str());
  std::fflush(stderr);
  ShowOneButtonDialog("", text, button);
  Halt(1);
}

bool TForm1::SetupEngine() {
  // Later failures name their message-table key on standard error when the
  // table has no text for it.
  auto fail = [this](const char* key) {
    const std::string text = MessageTexts.Value(key);
    if (text.empty()) {
      std::fprintf(stderr, "kiv: %s\n", key);
      std::fflush(stderr);
      Halt(1);
      return false;
    }
    StartupFailure(text, MessageTexts.Value("OK"));
    return false;
  };

  // The sound device starts opening on a thread of its own (finding the
  // system's sound driver can take as long as the set-up); the sound set-up
  // below takes it.
  PrepareDirectSound();
  // 1. The processor.
  if (!HasMMX()) return StartupFailure(kNoMmxText, "OK"), false;
  // 2. The data packs.
  if (!MountDataPacks("GameData\\")) return StartupFailure(kNoDataText, "OK"), false;
  // 3. The game's message table replaces the one read at creation.
  for (const char* name : {"System\\etc\\Message.dat", "System\\etc\\Message.txt"}) {
    if (std::unique_ptr<TMemoryStream> table = OpenDataFileStream(name)) {
      LoadMessageTexts(MessageTexts, std::string_view(reinterpret_cast<const char*>(table->Memory()),
                                                      size_t(table->Size())));
      break;
    }
  }
  // A damaged packed file ends the program at its checksum message: the
  // chain stops at the step that read it.
  if (halted_) return false;
  // 4. The game's settings.
  const bool settingsRead = TKivSystem::LoadGameSettings(this);
  if (halted_) return false;
  if (!settingsRead) return StartupFailure(kNoSettingsText, "OK"), false;
  // 5. The packs again, now under the name case rule the settings chose
  // (kept as they are when neither the rule nor the files changed).
  if (!RemountDataPacks("GameData\\")) return StartupFailure(kNoDataText, "OK"), false;
  // 6. The system-information library.
  if (!LoadSystemInfoLibrary()) return fail("SystemInfoDLLERROR");
  // 7. The player's settings. On a first run there is no file yet: the
  // game's defaults ("System\etc\Config.txt") are the player's settings
  // when the game has them; otherwise the start values stay.
  if (platform::GameFileExists(kUserSettingsFile))
    LoadUserSettingsFile(SystemSettings, kUserSettingsFile);
  else if (!ResolveDataFileName(kGameDefaultsFile).empty())
    CopyUserSettings(DefaultSettings, SystemSettings);
  // 8.-10. The start-up settings form; whatever the player chose there is
  // saved, also when the player left without starting.
  if (SystemSettings.ConfigForceWindowMode) SystemSettings.FullScreen = 0;
  if (!SystemSettings.ConfigStartupSkip && !ShowStartupMenu()) {
    SaveUserSettings();
    Halt(0);
    return false;
  }
  SaveUserSettings();
  // 11. Checksums of packed files.
  PackCrcCheck = SystemSettings.CRCCheck == 1;
  DataReadErrorHook = [this](const std::string& fileName) { CRCCheckError(fileName); };
  // 12. The desktop is the full-screen target.
  int desktopWidth = 0, desktopHeight = 0;
  window_.Display().GetDesktopSize(desktopWidth, desktopHeight);
  // 13. The window takes the game screen's size, centred on the desktop.
  DDDD71 = std::make_unique<TDDDD7>(&window_.Display());
  DDDD71->GameWidth = SystemSettings.ScreenWidth;
  DDDD71->GameHeight = SystemSettings.ScreenHeight;
  window_.SetClientSize(SystemSettings.ScreenWidth, SystemSettings.ScreenHeight);
  window_.Center();
  FormPaint();
  // The repainted window then rests 100 ms before the game starts. The
  // steps up to the tray icon show nothing of the game, so they run within
  // that rest, in their order; a failure among them is shown when the rest
  // is over, as it would be after it.
  const uint32_t restEnd = platform::TimeGetTime() + kSetupRestMs;
  auto failAfterRest = [&](const char* key) {
    platform::SleepUntil(restEnd);
    return fail(key);
  };
  // 14.-16. The decoder and text libraries.
  if (!LoadVorbisLibrary()) return failAfterRest("OggVorbisDLLERROR");
  if (!LoadRegExpLibrary()) return failAfterRest("BREGEXPDLLERROR");
  LoadTextReplaceLibrary();
  // 17.-19. Display and sound.
  if (SystemSettings.SurfaceMemory == 0) {
    DDDD71->SurfaceLocation = 0;
    DDDD71->WindowBackBufferLocation = 0;
  } else if (SystemSettings.SurfaceMemory == 1) {
    DDDD71->SurfaceLocation = 2;
    DDDD71->WindowBackBufferLocation = 2;
  }
  // A window first; the screen-mode owner then applies the configured mode.
  DDDD71->FullScreen = false;
  if (!InitializeDirectDraw()) return failAfterRest("DirectDrawERROR");
  DDSD71 = std::make_unique<TDDSD7>();
  DDSD71->ChannelCount = 16;
  DDSD71->SetDebugOption(dsoHaltOnError);
  if (!InitializeDirectSound()) return failAfterRest("DirectSoundERROR");
  // 20. The screen-mode owner.
  TDirectXPack::RecordDesktopSize(desktopWidth, desktopHeight);
  DirectXPack = std::make_unique<TDirectXPack>(DDDD71.get(), DDSD71.get(), &window_);
  DirectXPack->ApplyScreenMode();
  // 21. The engine object.
  if (halted_) return false;
  Engine = NewEngine();
  bool engineSetUp = false;
  try {
    engineSetUp = Engine->Setup(DirectXPack.get());
  } catch (const EDLLObjectError& error) {
    // A plug-in library the game needs: its own text says which and why.
    platform::SleepUntil(restEnd);
    return StartupFailure(error.what(), MessageTexts.Value("OK")), false;
  }
  if (halted_) return false;
  if (!engineSetUp) {
    // The one set-up failure the player can mend: a game folder that cannot
    // be written to (installed read-only) has no room for the save folder.
    // Say which folder and why, in place of the generic text.
    if (!platform::GameFolderExists(TKivScript::kSaveFolder) &&
        !platform::CreateGameFolders(TKivScript::kSaveFolder)) {
      platform::SleepUntil(restEnd);
      const std::string folder = platform::ProgramFolder().string();
      const std::string button = MessageTexts.Value("OK");
      StartupFailure(
          std::string(setup_texts::kGameFolderNotWritable) + "%%%n" + platform::Utf8ToSjis(folder),
          button.empty() ? "OK" : button,
          "the game folder " + folder + " must be writable: the player's settings and saves are kept in it");
      return false;
    }
    return failAfterRest("EngineSetupERROR");
  }
  // 22. The notification-area icon.
  TaskTray = NewTaskTray();
  TaskTray->OnMinimize = [this](bool minimized) { ActiveChanged(minimized); };
  platform::SleepUntil(restEnd);
  // 23. Show the window and start the game.
  window_.Show();
  window_.BringToFront();
  RunState = 1;
  Engine->Start();
  return true;
}

bool TForm1::HasMMX() {
#if defined(__i386__) || defined(__x86_64__)
  return __builtin_cpu_supports("mmx");
#else
  return true;
#endif
}

bool TForm1::InitializeDirectDraw() {
  return DDDD71->TryInitialize();
}
bool TForm1::InitializeDirectSound() {
  return DDSD71->Initialize();
}
void TForm1::PrepareDirectSound() {
  TDDSD7::OpenDeviceAhead();
}

bool TForm1::ShowStartupMenu() {
  return TStartupMenu().ShowModal();
}

std::unique_ptr<TKivSystem> TForm1::NewEngine() {
  return std::make_unique<TKivSystem>(this);
}

std::unique_ptr<TTaskTray> TForm1::NewTaskTray() {
  return std::make_unique<TTaskTray>(window_);
}

}  // namespace kiv
