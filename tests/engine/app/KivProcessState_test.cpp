// The one list of resets of the process-wide state: each subsystem's part
// changed as a run changes it comes back to what the program starts with.
#include "engine/app/KivProcessState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/reader/KivReplaceHooks.h"
#include "engine/thread/KivScriptTrace.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Random.h"
#include "foundation/uMisc_Sjis.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/display/dddd7.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/widgets/MessageLib.h"
#include "platform/files.h"
#include "screens/StartupMenuLib.h"
#include "sound/ddsd7.h"
#include "sound/uWaveDataManager.h"
#include "support/TempDir.h"

namespace kiv::test {
namespace {

// One piece of process-wide state: change moves it away from its starting value, and atStart
// checks that it is back.
struct TStateCase {
  const char* name;
  std::function<void()> change;   // as a run or a test changes it
  std::function<bool()> atStart;  // what the program starts with
};

// A non-null function to install as the display halt hook, so that the reset bringing it back to
// nullptr can be seen.
void NoHalt() {}

// The cases run in order on the same process-wide state, each followed by one ResetProcessState,
// so each reset must also leave the earlier cases at their start.
TEST(ProcessState, EachResetBringsItsStateBackToTheStart) {
  // The working folder is saved here and put back after the loop, so that later tests run in the
  // same folder.
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  // The temporary folder is captured by reference in three cases: as the program folder and for
  // the trace file.
  TTempDir folder;
  const TStateCase cases[] = {
      {"settings",
       [] { SystemSettings.ScreenWidth = 123, DefaultSettings.GameTitle = "t", ScriptVersionText = "v"; },
       [] {
         // The width is compared with a freshly built TSystemData, not a literal, so the check
         // follows whatever that default is.
         return SystemSettings.ScreenWidth == TSystemData().ScreenWidth &&
                DefaultSettings.GameTitle.empty() && ScriptVersionText.empty();
       }},
      {"text mode", [] { SjisLowerCaseMode = false; }, [] { return SjisLowerCaseMode; }},
      {"message table", [] { MessageTexts.Load("EXIT_yes=1\r\n"); },
       [] { return MessageTexts.Count() == 0; }},
      {"data hooks",
       [] { DataFileExistsHook = [](const std::string&) { return true; }, PackCrcCheck = false; },
       [] { return !DataFileExistsHook && PackCrcCheck; }},
      {"error log",
       [&] {
         // The program folder is moved before logging, so this one reset has to clear the log
         // lines and ErrorPending and also restore the program folder.
         platform::SetProgramFolder(folder.Path());
         LogError("x");
       },
       [] { return ErrorLogLines().empty() && !ErrorPending; }},
      {"program folder", [&] { platform::SetProgramFolder(folder.Path()); },
       [] { return platform::ProgramFolder() == platform::ExecutableFolder(); }},
      {"dialog title", [] { ApplicationTitle = "game"; }, [] { return ApplicationTitle == "Untitle"; }},
      {"random seed", [] { SetRandomSeed(77); }, [] { return RandomSeed() == 0; }},
      {"wave cache", [] { CreateWaveDataManager(1234); },
       [] { return WaveDataManager && WaveDataManager->GetMaxSize() == TWaveDataManager().GetMaxSize(); }},
      {"sound halt hook", [] { DDSDHaltHook = [] {}; }, [] { return !DDSDHaltHook; }},
      {"picture caches", [] { FreeARGB8888Manager(), FreeMotionDataManager(); },
       [] { return ARGB8888Manager && ARGB8888Manager->Count() == 0 && MotionDataManager; }},
      {"font slots", [] { InitFontSlots(), DefaultFontFace = "x"; },
       [] { return !GlyphCache && !FontSlotApplyHook && DefaultFontFace != "x"; }},
      {"frame counters",
       [] { ChangeCounter = 9, FrameParity = 1, InterlaceDrawing = 1, FontChangeSerial = 3; },
       [] {
         // All four counters must be back at 0 after a single reset, not just the first one
         // changed.
         return ChangeCounter == 0 && FrameParity == 0 && InterlaceDrawing == 0 && FontChangeSerial == 0;
       }},
      {"message layer", [] { MessageLayerAlpha = 7; }, [] { return MessageLayerAlpha == 255; }},
      {"display halt hook", [] { DDDDHaltHook = &NoHalt; }, [] { return DDDDHaltHook == nullptr; }},
      {"auto play", [] { AutoPlayWaitCounter = 5, AutoPlayWaitAllowance = 6; },
       [] { return AutoPlayWaitCounter == 0 && AutoPlayWaitAllowance == 0; }},
      {"start-up report", [] { StartupSystemReport = [] { return std::string("test"); }; },
       [] { return StartupSystemReport.target<std::string (*)()>() != nullptr; }},
      {"player trace",
       [&] {
         // The trace file goes in the temporary folder, so opening it leaves nothing behind in the
         // working folder.
         const std::string file = (folder.Path() / "trace.txt").string();
         // KIV_TRACE is set only while OpenPlayerScriptTrace runs and is removed right after, so
         // no later test or opening sees it.
         setenv("KIV_TRACE", file.c_str(), 1);
         OpenPlayerScriptTrace();
         unsetenv("KIV_TRACE");
       },
       [] { return PlayerScriptTrace() == nullptr; }},
      {"replacement hooks",
       [] { ScriptReplaceHooks().Match = [](std::string_view, std::string_view) { return true; }; },
       [] { return !ScriptReplaceHooks().Match; }},
  };
  for (const TStateCase& c : cases) {
    c.change();
    // A change that did not show would let the check after the reset pass without proving
    // anything, so it is reported with the case's name.
    EXPECT_FALSE(c.atStart()) << c.name << ": the change shows";
    ResetProcessState();
    EXPECT_TRUE(c.atStart()) << c.name;
  }
  std::filesystem::current_path(workingFolder);
}

// The list runs from the lowest layer up; the end of the program runs it
// the other way.
TEST(ProcessState, OwnersInLayerOrder) {
  std::string names;
  // Each owner's name is followed by one space, which is why the expected text ends with a space.
  for (const TProcessStateOwner& owner : ProcessStateOwners()) names += std::string(owner.Name) + " ";
  // From the platform layer up to the engine; a new owner must be added at its layer's place,
  // since the end of the program runs the list the other way.
  EXPECT_EQ(names, "platform foundation sound graphics objects screens engine ");
}

}  // namespace
}  // namespace kiv::test
