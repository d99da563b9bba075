// The program block: `kiv [folder]` plays the game in the folder, or in the
// executable's own folder without an argument. For now it keeps a second
// copy from starting, opens the main window and runs its event loop until
// the window is closed.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/window.h"

namespace {

using namespace kiv::platform;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

class TMainWindow : public TWindowHandler {
 public:
  explicit TMainWindow(TWindow& window) : window_(window), black_(size_t(kWidth) * kHeight, 0xFF000000u) {}
  bool OnIdle() override {
    if (!presented_) presented_ = window_.Display().Present(black_.data(), kWidth, kHeight, kWidth * 4);
    return true;
  }
  void OnCloseRequest() override { window_.Terminate(); }

 private:
  TWindow& window_;
  std::vector<uint32_t> black_;
  bool presented_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // A second copy ends at once, without a message.
  TSingleInstanceLock instance;
  if (!instance.Acquire(SingleInstanceName(ExecutablePath().string()))) return 0;

  std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1]) : ExecutableFolder();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "kiv: %s is not a folder\n", folder.c_str());
    return 1;
  }
  SetProgramFolder(folder);

  std::string error;
  auto window = CreateMainWindow(&error);
  if (!window) {
    std::fprintf(stderr, "kiv: cannot open the window (%s)\n", error.c_str());
    return 1;
  }
  TMainWindow main(*window);
  window->SetHandler(&main);
  window->SetCaption(Utf8ToSjis(ProgramFolder().filename().string()));
  window->Display().SetMode(false, kWidth, kHeight);
  window->Center();
  window->Show();
  window->BringToFront();
  window->Run();
  window->SetHandler(nullptr);
  return 0;
}
