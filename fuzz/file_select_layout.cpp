// The save and load screens opened from a layout file of arbitrary bytes, on
// the fake host with three save files on the disk and a picture for every
// file the layout names. Each screen takes frames of pointer moves, clicks,
// keys and page changes (played by the input's last bytes) and draws them; dialogs answer yes or no as the
// input says. What must hold: a page has at most 32 slots and only those
// name files, the page stays in range, a frame answers -1, 0 or 1 and keeps
// its answer, a chosen file is one the screen may save to or load, and the
// save files are never lost to a swap: each remaining one is one of the
// games written, none twice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "ProgramFolder.h"
#include "ScreenFuzz.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/uInputDevice.h"
#include "platform/files.h"
#include "screens/KivFileSelect.h"
#include "screens/support/FakeScreenHost.h"
#include "support/fakes/fake_dialogs.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

// The games on the disk at the start of every input: slot number, content.
const std::map<int32_t, std::string>& Games() {
  static const std::map<int32_t, std::string> games = {
      {0, kiv::test::FakeSave(45000.25, 0xFF102030u, "first")},
      {1, kiv::test::FakeSave(45001.5, 0xFF405060u, "second")},
      {5, kiv::test::FakeSave(45002.75, 0xFF708090u, "sixth")}};
  return games;
}

void WriteGames() {
  kiv::platform::CreateGameFolders("SaveData\\");
  for (const auto& [slot, content] : Games())
    if (!kiv::platform::WriteGameFile(kiv::TKivFileselect::SlotFileName(slot), content)) std::abort();
}

// Each save file left is one of the games written, and no game is there
// twice.
void CheckGamesKept() {
  std::map<std::string, int> seen;
  for (const auto& entry : std::filesystem::directory_iterator(kiv::fuzz::PrivateFolder() / "SaveData")) {
    std::string bytes;
    kiv::fuzz::Check(kiv::platform::ReadGameFile("SaveData\\" + entry.path().filename().string(), bytes));
    bool known = false;
    for (const auto& [slot, content] : Games()) known = known || content == bytes;
    kiv::fuzz::Check(known && ++seen[bytes] == 1);
  }
}

bool IsSlotFile(const std::string& name, int32_t pageDataCount) {
  for (int32_t slot = 0; slot < kiv::TKivFileselect::kPageCount * pageDataCount; ++slot)
    if ("SaveData\\" + name == kiv::TKivFileselect::SlotFileName(slot)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using fuzz::Check;
  using fuzz::TFuzzInput;
  using fuzz::TinyBmp;
  static const std::vector<uint8_t> picture = TinyBmp();
  const fuzz::TFreshProgramFolder programFolder;
  const fuzz::TInputStateDropped dropped;
  WriteGames();
  fuzz::KeepMessageCanvasesSmall();
  SystemSettings.ScreenWidth = kWidth;
  SystemSettings.ScreenHeight = kHeight;
  SystemSettings.QuickSaveCount = 2;
  const std::string layout(reinterpret_cast<const char*>(data), size);
  DataFileExistsHook = [](const std::string&) { return true; };
  DataFileOpenHook = [&layout](const std::string& name) {
    const bool isLayout = name.size() >= 4 && name.compare(name.size() - 4, 4, ".dat") == 0;
    return isLayout ? std::make_unique<TMemoryStream>(layout.data(), layout.size())
                    : std::make_unique<TMemoryStream>(picture.data(), picture.size());
  };
  platform::TFakeDialogs dialogs;
  dialogs.SetDefaultAnswer(size && (data[0] & 1) ? 1 : 2);
  platform::TDialogsOverride dialogsOverride(dialogs);

  TFuzzInput input;
  test::TFakeScreenHost host(kWidth, kHeight);
  host.input = &input;
  host.quickLoadAnswer = size > 1 && (data[1] & 1) ? "SaveData\\QuickSaveData1.svd" : "";
  {
    TKivFileselect screen(&host);
    for (int32_t load = 0; load < 2; ++load) {
      Check(screen.LayoutExists(load));
      screen.Open(load);
      const int32_t count = screen.PageDataCount;
      Check(count >= 0 && count <= TKivFileselect::kMaxPageDataCount);
      int32_t answered = 0;
      for (size_t frame = 0; frame < 16; ++frame) {
        Check(screen.Page >= 0 && screen.Page < TKivFileselect::kPageCount);
        for (int32_t i = 0; i < TKivFileselect::kMaxPageDataCount; ++i) {
          if (i < count)
            Check(screen.SlotFiles[size_t(i)] == TKivFileselect::SlotFileName(screen.Page * count + i));
          else
            Check(screen.SlotFiles[size_t(i)].empty());
        }
        // The input's last 32 bytes play the frames (a layout ends them in
        // a comment line), 16 for each screen.
        const size_t step = frame + 16 * size_t(load);
        const uint8_t b = size ? data[size >= 32 ? size - 32 + step : step % size] : 0;
        // Bit 0 a left click; the top three bits a right click, Escape,
        // Backspace or Enter (4 .. 7) or, rarely, a system key: the keys
        // that cancel come seldom enough for clicks to pick and confirm.
        const int32_t other = b >> 5;
        input.bits = (b & 1u) | (other >= 4 ? 1u << (other - 3) : 0u);
        input.CursorX = (b * 13) % (kWidth + 20) - 10;
        input.CursorY = (b * 29) % (kHeight + 20) - 10;
        host.systemKey = other == 0 && (b & 6) == 6 ? ((b & 8) ? 10 : 9) : 0;
        const int32_t result = screen.Update(frame % 3 == 2 ? 500 : 16);
        Check(result >= -1 && result <= 1);
        Check(answered == 0 || result == answered);
        if (result != 0) answered = result;
        if (result == 0) screen.Draw();
        if (result != 1) continue;
        const std::string& event = screen.EventLabel;
        Check(!screen.FileName.empty());
        if (event == "*OnSave") {
          Check(IsSlotFile(screen.FileName, count));
        } else if (event == "*OnLoad") {
          Check(IsSlotFile(screen.FileName, count));
          Check(platform::GameFileExists("SaveData\\" + screen.FileName));
        } else if (event == "*OnQuickSave") {
          Check(screen.FileName == "QuickSaveData0.svd" || screen.FileName == "QuickSaveData1.svd");
        } else {
          Check(event == "*OnQuickLoad" && screen.FileName == "QuickSaveData1.svd");
        }
      }
      // A page chosen from outside, as the engine keeps it between openings.
      screen.Page = (screen.Page + 1) % TKivFileselect::kPageCount;
      screen.RefreshPage("*Continue");
      screen.Draw();
      screen.Close();
      Check(!screen.IsLoaded && screen.Buttons().empty() && screen.Images().empty());
    }
  }
  CheckGamesKept();
  DataFileExistsHook = nullptr;
  DataFileOpenHook = nullptr;
  return 0;
}
