// The save and load screens as a player uses them: the program runs a small
// packed game whose first page shows a blue background, a green square and
// a line of text. A right click opens the menu, its save button the save
// screen; the player picks slot 2 and confirms it, and the game is saved
// there. A click goes on to page two (red, the square moved, other text and
// variables). The menu's load button opens the load screen, where slot 2
// shows the thumbnail of page one; picking and confirming it brings page
// one back: its picture and text on screen, and its variables, which the
// script notes on the next click.
#include <filesystem>
#include <fstream>
#include <string>

#include "PackFolder.h"
#include "engine/e2e/PlayFixture.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Near;
using test::TShot;

constexpr uint32_t kPageOne = 0x204080, kPageTwo = 0xC00000, kSquare = 0x00C000;
constexpr uint32_t kSaveButton = 0xE0A000, kLoadButton = 0x00A0E0;
constexpr uint32_t kNoData = 0x808000, kPlaceholder = 0xC000C0, kCancel = 0xC0C0C0;
// The square of page one: (100, 100) to (300, 300); page two moves it to
// x 500.
constexpr int kSquareX = 200, kSquareY = 200;
// The menu's buttons (System\Menu\Layout.dat), 200 x 100 each.
constexpr int kSaveX = 400, kSaveY = 200, kLoadX = 400, kLoadY = 400;
// The screens' layouts (System\FileSelect\*Layout.dat): slot button i at
// (40, 40 + 130 i), 300 x 110, only its text in rows 10 to 50 (the
// message widget draws no text over a picture); its thumbnail (128 x 96,
// the default size) at (400, 40 + 130 i); the selected slot's at
// (600, 200); the cancel button at (600, 500), 150 x 60.
// Slot 2 is the file SaveData2.svd, the third on the first page ("No.3").
constexpr int kSlotIndex = 2;
constexpr int kSlotX = 190, kSlotY = 40 + 130 * kSlotIndex + 80;
constexpr int kThumbX = 400, kThumbY = 40 + 130 * kSlotIndex;
constexpr int kSelectX = 600, kSelectY = 200;
constexpr int kCancelX = 675, kCancelY = 530;
// The message window: (40, 420), 720 x 120.
constexpr int kTextLeft = 40, kTextTop = 420, kTextRight = 760, kTextBottom = 540;

// The share of the message window's pixels that agree in two shots.
double TextAgreement(const TShot& a, const TShot& b) {
  int same = 0, all = 0;
  for (int y = kTextTop; y < kTextBottom; ++y)
    for (int x = kTextLeft; x < kTextRight; ++x, ++all) same += Near(a.At(x, y), b.At(x, y)) ? 1 : 0;
  return double(same) / all;
}

// Whether the message window shows its text in full: the window fades in,
// and a shot while it does has no white glyphs yet.
bool ShowsText(const TShot& s) {
  int white = 0;
  for (int y = kTextTop; y < kTextBottom; ++y)
    for (int x = kTextLeft; x < kTextRight; ++x) white += Near(s.At(x, y), 0xFFFFFF) ? 1 : 0;
  return white > 200;
}

class FileSelectPlay : public test::TPlayTest {
 protected:
  void SetUp() override {
    // The menu's and the screens' pictures go into a second pack of the
    // game.
    test::TTempDir extra;
    const auto picture = [&](const std::string& name, int width, int height, uint32_t colour) {
      test::TBmpSpec spec;
      spec.Width = width;
      spec.Height = height;
      spec.Bits = 24;
      spec.Value = [colour](int32_t, int32_t) { return colour; };
      const test::TBytes bytes = test::BmpBytes(spec);
      fs::create_directories((extra.Path() / name).parent_path());
      std::ofstream(extra.Path() / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    picture("System/Menu/save.bmp", 200, 100, kSaveButton);
    picture("System/Menu/load.bmp", 200, 100, kLoadButton);
    picture("System/FileSelect/thumb.bmp", 128, 96, kPlaceholder);
    picture("System/FileSelect/nodata.bmp", 128, 96, kNoData);
    picture("System/FileSelect/new.bmp", 20, 20, 0xFFFFFF);
    picture("System/FileSelect/cancel.bmp", 150, 60, kCancel);
    tools::TPackFolderOptions options;
    options.Slot = 1;
    std::string error;
    ASSERT_TRUE(tools::PackFolder(extra.Path(), folder.Path() / "GameData", options, error)) << error;
    Start("kiv_file_select_play", "file_select_game");
  }
  void RightClick(int x, int y) const {
    PointerAt(x, y, "click 3");
  }
  // Right clicks until the menu shows, then clicks its button at (X, Y)
  // until the screen the condition tells of shows; the last shot.
  template <class Condition>
  TShot OpenScreen(int x, int y, Condition shown) {
    const auto menu = [](const TShot& s) {
      return Near(s.At(kSaveX, kSaveY), kSaveButton) && Near(s.At(kLoadX, kLoadY), kLoadButton);
    };
    const TShot opened = GrabUntil(menu, 60s, [&] { RightClick(700, 60); });
    EXPECT_TRUE(menu(opened)) << "the menu never showed: " << std::hex << opened.At(kSaveX, kSaveY);
    return GrabUntil(shown, 60s, [&] { Click(x, y); });
  }
  bool SavedInSlot() const { return fs::exists(folder.Path() / "SaveData" / "SaveData2.svd"); }
};

TEST_F(FileSelectPlay, SaveToSlotTwoThroughTheMenuThenLoadItBack) {
  ASSERT_TRUE(FindWindow("kiv file select test", 800, 600)) << "no window";
  const auto pageOne = [&](const TShot& s) {
    return Near(s.At(10, 10), kPageOne) && Near(s.At(kSquareX, kSquareY), kSquare) &&
           Near(s.At(kSaveX, kSaveY), kPageOne) && ShowsText(s) &&
           ReadValues("state.txt")["stage"] == "page1";
  };
  const TShot first = GrabUntil(pageOne, 60s);
  Save("file_select_play_page1.png");
  ASSERT_TRUE(pageOne(first)) << std::hex << first.At(10, 10);

  // The save screen over the frozen scene: every slot empty, so each
  // thumbnail is the "no data" picture.
  const auto saveScreen = [](const TShot& s) {
    return Near(s.At(kCancelX, kCancelY), kCancel) && Near(s.At(kThumbX + 64, kThumbY + 48), kNoData) &&
           Near(s.At(10, 10), kPageOne);
  };
  const TShot save = OpenScreen(kSaveX, kSaveY, saveScreen);
  Save("file_select_play_save.png");
  ASSERT_TRUE(saveScreen(save)) << "no save screen: " << std::hex << save.At(kCancelX, kCancelY) << " "
                                << save.At(kThumbX + 64, kThumbY + 48);
  EXPECT_FALSE(Near(save.At(kSelectX + 64, kSelectY + 48), kNoData)) << "a slot is selected before any click";

  // A first click picks slot 2: its (empty) picture shows as the selection.
  const TShot picked =
      GrabUntil([](const TShot& s) { return Near(s.At(kSelectX + 64, kSelectY + 48), kNoData); }, 30s,
                [&] { Click(kSlotX, kSlotY); });
  ASSERT_TRUE(Near(picked.At(kSelectX + 64, kSelectY + 48), kNoData)) << "slot 2 never got selected";
  // The second saves it (an empty slot asks nothing) and the game goes on.
  ASSERT_TRUE(ClickUntil(
      kSlotX, kSlotY, [&] { return SavedInSlot(); }, 30s))
      << "nothing saved in slot 2";
  const TShot back = GrabUntil(pageOne, 30s);
  ASSERT_TRUE(pageOne(back)) << "page one never came back after the save: " << std::hex << back.At(10, 10);

  // The story goes on to page two.
  const auto pageTwo = [&](const TShot& s) {
    return Near(s.At(10, 10), kPageTwo) && Near(s.At(kSquareX, kSquareY), kPageTwo) && ShowsText(s) &&
           ReadValues("state.txt")["stage"] == "page2";
  };
  TShot second;
  ASSERT_TRUE(ClickUntil(
      700, 60, [&] { return pageTwo(second = Grab()); }, 60s))
      << "page two never showed";
  Save("file_select_play_page2.png");
  auto resumed = ReadValues("resumed.txt");
  EXPECT_EQ(resumed["score"], "42");
  EXPECT_EQ(resumed["word"], "kept");
  EXPECT_EQ(ReadValues("state.txt")["score"], "7");
  ASSERT_TRUE(fs::remove(folder.Path() / "resumed.txt"));
  // Page two's text differs from page one's, so the comparison below can
  // tell them apart.
  EXPECT_LT(TextAgreement(first, second), 0.99);

  // The load screen over page two: slot 2 shows page one's thumbnail (blue
  // with the green square, 128 / 800 of the screen), the other slots the
  // "no data" picture.
  const auto loadScreen = [](const TShot& s) {
    return Near(s.At(kThumbX + 32, kThumbY + 32), kSquare) &&
           Near(s.At(kThumbX + 100, kThumbY + 10), kPageOne) && Near(s.At(kThumbX + 64, 40 + 48), kNoData) &&
           Near(s.At(10, 10), kPageTwo);
  };
  const TShot load = OpenScreen(kLoadX, kLoadY, loadScreen);
  Save("file_select_play_load.png");
  ASSERT_TRUE(loadScreen(load)) << "no thumbnail of page one in slot 2: " << std::hex
                                << load.At(kThumbX + 32, kThumbY + 32) << " "
                                << load.At(kThumbX + 100, kThumbY + 10);

  // Slot 2 picked, then confirmed: page one is back on screen, its text
  // too.
  const TShot loadPicked =
      GrabUntil([](const TShot& s) { return Near(s.At(kSelectX + 32, kSelectY + 32), kSquare); }, 30s,
                [&] { Click(kSlotX, kSlotY); });
  ASSERT_TRUE(Near(loadPicked.At(kSelectX + 32, kSelectY + 32), kSquare)) << "slot 2 never got selected";
  const auto loaded = [](const TShot& s) {
    return Near(s.At(10, 10), kPageOne) && Near(s.At(kSquareX, kSquareY), kSquare) &&
           Near(s.At(kThumbX + 64, 40 + 48), kPageOne);
  };
  TShot restored;
  ASSERT_TRUE(ClickUntil(
      kSlotX, kSlotY, [&] { return loaded(restored = Grab()); }, 30s))
      << "page one never came back: " << std::hex << restored.At(10, 10);
  restored = GrabUntil([&](const TShot& s) { return TextAgreement(first, s) >= 0.99; }, 30s);
  Save("file_select_play_loaded.png");
  EXPECT_GE(TextAgreement(first, restored), 0.99) << "page one's text is not back";

  // The variables are page one's again: the click notes them.
  ASSERT_TRUE(ClickUntil(
      700, 60, [&] { return ReadValues("resumed.txt").count("word") != 0; }, 60s))
      << "the script never went on after the load";
  resumed = ReadValues("resumed.txt");
  EXPECT_EQ(resumed["score"], "42");
  EXPECT_EQ(resumed["word"], "kept");
}

}  // namespace
}  // namespace kiv
