// The quick-load form on the desktop: the player picks the newest quick
// save with the mouse and confirms it with OK.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "KivBuildPaths.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "screens/KivQuickLoad.h"
#include "screens/support/FakeScreenHost.h"
#include "support/TempDir.h"
#include "support/XTools.h"

namespace kiv {
namespace {

// The form runs here while an async player clicks it on the desktop. The layout file comes from
// memory through the data-file hooks.
TEST(QuickLoadForm, ThePlayerPicksASaveAndConfirmsIt) {
  const std::filesystem::path savedFolder = platform::ProgramFolder();
  test::TTempDir dir;
  platform::SetProgramFolder(dir.Path());
  platform::CreateGameFolders("SaveData\\");
  const int32_t savedCount = SystemSettings.QuickSaveCount;
  SystemSettings.QuickSaveCount = 3;
  static const std::string layout =
      "FormCaption=kiv-quickload\r\nOkButton=OK\r\nCancelButton=Cancel\r\nFileExistsText=%%%no %%%name0\r\n"
      "FileEmptyText=%%%no empty\r\n";
  // Names are lowercased before comparing, so the hooks match the layout file whatever its case.
  // Other names report no file, and the open hook returns nullptr for them.
  const auto isLayout = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "system\\quicksaveload\\layout.dat";
  };
  DataFileExistsHook = isLayout;
  DataFileOpenHook = [isLayout](const std::string& name) -> std::unique_ptr<TMemoryStream> {
    if (!isLayout(name)) return nullptr;
    return std::make_unique<TMemoryStream>(layout.data(), layout.size());
  };
  // Slot 1 stays empty. Time 45000.9 is later than 45000.1, so slot 2 is the newest and is listed
  // first as "1 newest", by FileExistsText.
  platform::WriteGameFile("SaveData\\QuickSaveData0.svd", test::FakeSave(45000.1, 0, "older"));
  platform::WriteGameFile("SaveData\\QuickSaveData2.svd", test::FakeSave(45000.9, 0, "newest"));
  test::TFakeScreenHost host;

  std::atomic<bool> answered{false};
  // The player returns the window id, or 0 if the form never showed. It waits up to 60 s for
  // `answered`, then closes the window.
  auto player = std::async(std::launch::async, [&] {
    const uint64_t id = test::FindWindow("kiv-quickload");
    if (id == 0) return id;
    EXPECT_TRUE(test::WaitUntilDrawn(id));
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(test::WindowGeometry(id, x, y, w, h));
    test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_quick_load_form.png", x, y, w, h);
    const std::string window = std::to_string(id);
    // The first entry (the newest save), then OK.
    test::RunCommand("xdotool mousemove --sync --window " + window + " 40 8 click 1");
    test::RunCommand("xdotool mousemove --sync --window " + window + " 217 220 click 1");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!answered && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!answered) test::SendCloseRequest(id);
    return id;
  });
  TQuickLoadForm form(&host);
  const std::string chosen = form.ShowModal();
  // Setting this after ShowModal returns lets the player stop waiting.
  answered = true;
  EXPECT_NE(player.get(), 0u) << "the form never appeared";
  EXPECT_EQ(chosen, "QuickSaveData2.svd");
  EXPECT_EQ(form.Items.front(), "1 newest");

  SystemSettings.QuickSaveCount = savedCount;
  platform::SetProgramFolder(savedFolder);
  DataFileExistsHook = nullptr;
  DataFileOpenHook = nullptr;
}

}  // namespace
}  // namespace kiv
