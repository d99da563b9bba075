/*
 * Checks the loading of the desktop module, a shared library that hands out a table of function
 * pointers, and the fallback table used when it cannot be loaded. LoadDesktopTable returns the
 * table, or null with a reason written into its error string. Once the module is loaded,
 * Desktop(), LoadedDesktop() and DesktopDialogs() all lead to that same table. The fallback's
 * entries report failure or do nothing, so callers need no null checks.
 */
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <string>

#include "KivBuildPaths.h"
#include "platform/forms.h"
#include "platform/paged_form.h"
#include "platform/script_forms.h"
#include "platform/tray.h"
#include "platform/video.h"

namespace kiv::platform {
namespace {

const std::filesystem::path kBuild = KIV_BUILD_DIR;

TEST(DesktopModule, TheModuleBesideTheProgramHandsOutAFullTable) {
  std::string error;
  const TDesktopTable* table = LoadDesktopTable(kBuild / kDesktopModuleName, error);
  ASSERT_NE(table, nullptr) << error;
  EXPECT_NE(table, &UnavailableDesktop());
  EXPECT_TRUE(table->StartGtk && table->Dialogs && table->ShowPagedForm && table->CreateTrayIcon &&
              table->ClipboardHasImage && table->ClipboardSetImage && table->OpenVideo && table->WakeToolkit);
  // The program's entries go to that same module.
  EXPECT_EQ(&Desktop(), table);
  EXPECT_EQ(LoadedDesktop(), table);
  table->WakeToolkit();
  EXPECT_EQ(&DesktopDialogs(), &table->Dialogs());
}

TEST(DesktopModule, AFileThatIsNotTheModuleIsRefusedWithItsReason) {
  struct TCase {
    std::filesystem::path file;
    // named is the text the reason must contain: the file name for a missing file, and the export
    // name kDesktopTableExport for a library that lacks the table.
    const char* named;  // in the reason
  } cases[] = {
      {kBuild / "no-such-module.so", "no-such-module.so"},
      // A library, but without the module's table.
      {kBuild / "DLL" / "SystemInfo.so", kDesktopTableExport},
  };
  for (const TCase& c : cases) {
    std::string error;
    EXPECT_EQ(LoadDesktopTable(c.file, error), nullptr) << c.file;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

// Without the module every desktop call fails the way it does when GTK
// cannot start: nothing is shown, nothing crashes.
TEST(DesktopModule, WithoutTheModuleEveryCallFailsQuietly) {
  const TDesktopTable& none = UnavailableDesktop();
  EXPECT_FALSE(none.StartGtk());

  TMessageBox box;
  box.text = "text";
  box.buttons = {{"OK"}};
  EXPECT_FALSE(none.Dialogs().ShowMessageBox(box, nullptr).has_value());
  TTextInputDlg input;
  EXPECT_FALSE(none.Dialogs().ShowTextInputDlg(input, nullptr));
  uint32_t colour = 0x123456;
  EXPECT_FALSE(none.Dialogs().ChooseColour(colour, "title", nullptr));
  // A colour dialog that cannot be shown leaves its in/out value as it was: 0x123456 in, 0x123456
  // out.
  EXPECT_EQ(colour, 0x123456u);

  // Even without the module a tray icon object is returned, and its calls are harmless, so callers
  // can use it without checking for null.
  auto icon = none.CreateTrayIcon();
  ASSERT_NE(icon, nullptr);
  icon->Add("tip");
  icon->ProcessEvents();
  EXPECT_FALSE(icon->Available());
  icon->Remove();

  const uint32_t pixel = 0xFF102030;
  EXPECT_FALSE(none.ClipboardSetImage(1, 1, &pixel));
  EXPECT_FALSE(none.ClipboardHasImage());

  std::string error;
  // The reason given for the failure names the module, so the missing library shows up as the
  // cause.
  EXPECT_EQ(none.OpenVideo(kBuild / "any.mpg", &error), nullptr);
  EXPECT_NE(error.find(kDesktopModuleName), std::string::npos) << error;
  none.WakeToolkit();
}

}  // namespace
}  // namespace kiv::platform
