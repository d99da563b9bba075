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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "ProgramFolder.h"
#include "ScreenFuzz.h"
#include "WorkingFolderKept.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/image/ARGB8888Lib.h"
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
// twice. Answers whether the program folder is still as WriteGames left it:
// SaveData\ alone, with each game in its own slot's file and nothing else.
bool CheckGamesKept() {
  std::map<std::string, int> seen;
  bool asWritten = true;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kiv::fuzz::PrivateFolder() / "SaveData")) {
    const std::string name = entry.path().filename().string();
    std::string bytes;
    kiv::fuzz::Check(kiv::platform::ReadGameFile("SaveData\\" + name, bytes));
    bool known = false;
    for (const auto& [slot, content] : Games()) {
      if (content != bytes) continue;
      known = true;
      asWritten = asWritten && "SaveData\\" + name == kiv::TKivFileselect::SlotFileName(slot);
    }
    kiv::fuzz::Check(known && ++seen[bytes] == 1);
    ++files;
  }
  size_t top = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(kiv::fuzz::PrivateFolder())) ++top;
  return asWritten && files == Games().size() && top == 1;
}

// Whether a file name of SaveData\ is the file of one of the slots of the
// screen's 16 pages.
bool IsSlotFile(const std::string& name, int32_t pageDataCount) {
  constexpr std::string_view head = "SaveData", tail = ".svd";
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  int64_t slot = 0;
  for (size_t i = head.size(); i < name.size() - tail.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || slot > 1000000) return false;
    slot = slot * 10 + (name[i] - '0');
  }
  // The slot's own file name, so that "SaveData01.svd" is no slot's.
  return slot < int64_t{kiv::TKivFileselect::kPageCount} * pageDataCount &&
         "SaveData\\" + name == kiv::TKivFileselect::SlotFileName(int32_t(slot));
}

// The fake host, with each save file's header and thumbnail read from the
// disk once until a swap or a delete changes the folder: the screen reads
// every slot's again at each refresh, and during an input nothing but those
// two writes to the save files.
class TSaveReadsKeptHost : public kiv::test::TFakeScreenHost {
 public:
  using TFakeScreenHost::TFakeScreenHost;

  bool ReadSaveHeader(const std::string& file, TSaveFileHeader& header) override {
    auto [it, added] = headers_.try_emplace(file);
    if (added) it->second.first = TFakeScreenHost::ReadSaveHeader(file, it->second.second);
    if (it->second.first) header = it->second.second;
    return it->second.first;
  }
  bool ReadSaveThumbnail(const std::string& file, kiv::TARGB8888& image) override {
    auto [it, added] = thumbnails_.try_emplace(file);
    if (added) it->second.first = TFakeScreenHost::ReadSaveThumbnail(file, it->second.second);
    if (it->second.first) image.Assign(&it->second.second);
    return it->second.first;
  }
  bool SwapSaveFiles(const std::string& a, const std::string& b) override {
    Forget();
    return TFakeScreenHost::SwapSaveFiles(a, b);
  }
  bool DeleteSaveFile(const std::string& file) override {
    Forget();
    return TFakeScreenHost::DeleteSaveFile(file);
  }

 private:
  void Forget() {
    headers_.clear();
    thumbnails_.clear();
  }

  std::map<std::string, std::pair<bool, TSaveFileHeader>> headers_;
  std::map<std::string, std::pair<bool, kiv::TARGB8888>> thumbnails_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using fuzz::Check;
  using fuzz::TFuzzInput;
  using fuzz::TinyBmp;
  static const std::vector<uint8_t> picture = TinyBmp();
  // The program folder is emptied and the games written again only after
  // an input that changed it (a swap, a delete): most inputs leave it as
  // it was, and writing it anew took a large part of every run.
  static bool folderAsWritten = false;
  std::optional<fuzz::TFreshProgramFolder> freshFolder;
  std::optional<fuzz::TWorkingFolderKept> workingFolder;
  if (folderAsWritten) {
    workingFolder.emplace();
    platform::SetProgramFolder(fuzz::PrivateFolder());
  } else {
    freshFolder.emplace();
  }
  const fuzz::TInputStateDropped dropped;
  if (!folderAsWritten) WriteGames();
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
  TSaveReadsKeptHost host(kWidth, kHeight);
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
  folderAsWritten = CheckGamesKept();
  DataFileExistsHook = nullptr;
  DataFileOpenHook = nullptr;
  return 0;
}
