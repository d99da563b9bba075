// The program block: `kiv [folder]` plays the game in the folder, or in the
// executable's own folder without an argument. A second copy of the same
// program ends at once; otherwise the main window is created and its event
// loop runs until the window is gone.
#include <cstdio>
#include <filesystem>

#include "engine/app/Unit1.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  using namespace kiv;
  // The single-instance guard runs before any window exists and ends a
  // second copy without a message.
  platform::TSingleInstanceLock instance;
  if (!instance.Acquire(platform::SingleInstanceName(platform::ExecutablePath().string()))) return 0;

  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : platform::ExecutableFolder();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "kiv: %s is not a folder\n", folder.c_str());
    return 1;
  }
  // Ctrl-C, logout and `kill` end the program through the shutdown below
  // (settings saved, sound stopped, the lock released), never mid-frame.
  platform::HandleQuitSignals();
  platform::SetProgramFolder(folder);
  InitSystemSettings();
  InitFontSlots();
  ApplicationTitle = "Untitle";

  std::string error;
  std::unique_ptr<platform::TWindow> window = platform::CreateMainWindow(&error);
  if (!window) {
    std::fprintf(stderr, "kiv: cannot open the window (%s)\n", error.c_str());
    return 1;
  }
  window->SetCaption("MainWindow");
  window->Display().SetMode(false, 320, 240);
  window->Center();

  TForm1 form(*window);
  form.FormCreate();
  window->Show();
  form.FormPaint();
  window->Run();
  form.FormDestroy();
  FreeSystemSettingsLists();
  FreeFontSlots();
  return form.ExitCode();
}
