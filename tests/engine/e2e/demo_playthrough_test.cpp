// The bundled demo played through as a player would, with xdotool under
// Xvfb: the title, "はじめから", the first scene's pages, the message log
// with a voice replayed, a save to a slot at the choice, one choice and the
// second scene it leads to, the slot loaded back, the other choice, the
// settings form (the text speed changed), the ending, the title again and
// its "終了". Each step keeps its screenshot under test-output/demo_play/
// beside the build and checks what it must show. SDL's disk driver captures
// the sound, which must hold the music, the voices and the replayed voice
// at their moments; the system variables, the save slot and the settings
// file the game leaves must agree with the path taken. Every wait is on what
// the program shows or writes, never on a set time.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/e2e/PlayFixture.h"
#include "engine/e2e/ToneCapture.h"
#include "engine/eval/KivValueArray.h"
#include "engine/eval/KivValueLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/save/KivSystemData.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/files/ARGB8888Files.h"
#include "graphics/image/ARGB8888Bitmap.h"
#include "platform/codepage.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Near;
using test::TShot;
using test::TToneCapture;

// A box of the 800 x 600 game screen.
struct TBox {
  int X, Y, W, H;
  int CentreX() const { return X + W / 2; }
  int CentreY() const { return Y + H / 2; }
};

// The title's buttons (each a ".b" of 240 x 48).
constexpr TBox kStart{280, 308, 240, 48}, kContinue{280, 366, 240, 48}, kSettings{280, 424, 240, 48},
    kQuit{280, 482, 240, 48};
// The message window and its text area, the name plate.
constexpr TBox kWindow{20, 420, 760, 170}, kText{56, 446, 688, 134}, kPlate{40, 382, 200, 40};
constexpr uint32_t kWindowFrame = 0xB0C0F0, kPlateFrame = 0xF0C060;
// The click-wait arrow, a gold triangle pointing down (750, 550, 20 x 18
// at rest): the middle of its wide top.
constexpr TBox kArrowTop{755, 551, 10, 3};
constexpr uint32_t kArrow = 0xFFD060;
// The ending's line.
constexpr uint32_t kEndingText = 0xFFE8A0;
// Aoi's sprite.
constexpr TBox kAoi{270, 120, 260, 300};
// The menu's buttons (180 x 44).
constexpr TBox kMenuSave{310, 120, 180, 44}, kMenuLoad{310, 180, 180, 44}, kMenuLog{310, 240, 180, 44},
    kMenuSettings{310, 300, 180, 44}, kMenuBack{310, 440, 180, 44};
// The choice's buttons (".b" like the title's).
constexpr TBox kHill{280, 60, 240, 48}, kStay{280, 124, 240, 48};
// Where the second scene and the ending show their background alone: left
// of Aoi, above the message window.
constexpr TBox kBackdrop{0, 0, 85, 370};
// The system screens' opaque header bar and the gold rule under it.
constexpr int kRuleY = 57;
constexpr uint32_t kRule = 0xF0C060;
constexpr uint32_t kLogHeader = 0x3A2850, kSaveHeader = 0x284868, kLoadHeader = 0x4A2850;
// The save and load screens' first slot ("data0", the file SaveData0.svd):
// its plate and the thumbnail at its left. A first click on it chooses it,
// a second saves or loads. The chosen slot's plate has a gold rim (its
// top row, clear of the rounded corners), and the line under the slots
// then says what the next click does in place of the hint to pick a slot.
constexpr TBox kSlot0{100, 76, 600, 112}, kThumb0{108, 84, 128, 96};
constexpr TBox kSlot0Rim{kSlot0.X + 20, kSlot0.Y + 1, kSlot0.W - 40, 1}, kSlotLine{0, 568, 800, 32};
constexpr uint32_t kChosenRim = 0xFFE8A0;
// The log's lines start at (100, 80); a voiced entry has its speaker icon
// (24 x 24, the box of the speaker's body 3 to 9 across and 8 to 16 down
// in it) 570 to the right of the line's start.
constexpr TBox kLogLines{100, 80, 600, 480};
constexpr int kIconX = 100 + 570;
constexpr uint32_t kIcon = 0x80E0FF;
// The settings form: its message page (the third tab: the game has no voice
// groups, so the voice page shows no tab) and its "設定" button
// in the form's client area.
constexpr int kMessagePage = 2;
constexpr int kFormOkX = 208 + 48, kFormOkY = 432 + 12;
// The music's bars, the second scene's music's, the title call and the
// voices of the first scene's pages one and three and of the second scene's
// first page.
constexpr double kBar1 = 330, kBar2 = 523, kNightBar1 = 392, kNightBar2 = 494, kTitleCall = 880;
constexpr double kAoi1 = 660, kAoi2 = 740, kRen1 = 990;

int Channel(uint32_t c, int shift) {
  return int(c >> shift & 0xFF);
}

// The share of a box's pixels that are near the picture's at the same
// place.
double ShareLike(const TShot& shot, const TShot& picture, TBox box) {
  int same = 0;
  for (int y = box.Y; y < box.Y + box.H; ++y)
    for (int x = box.X; x < box.X + box.W; ++x) same += Near(shot.At(x, y), picture.At(x, y)) ? 1 : 0;
  return double(same) / double(box.W * box.H);
}

// Pixels of a box that are near white (typed text, captions).
int WhitePixels(const TShot& shot, TBox box) {
  int white = 0;
  for (int y = box.Y; y < box.Y + box.H; ++y)
    for (int x = box.X; x < box.X + box.W; ++x) {
      const uint32_t c = shot.At(x, y);
      white += Channel(c, 16) > 0xE0 && Channel(c, 8) > 0xE0 && Channel(c, 0) > 0xE0 ? 1 : 0;
    }
  return white;
}

// Pixels of a box that differ between two shots.
int Differences(const TShot& a, const TShot& b, TBox box) {
  int count = 0;
  for (int y = box.Y; y < box.Y + box.H; ++y)
    for (int x = box.X; x < box.X + box.W; ++x) count += Near(a.At(x, y), b.At(x, y)) ? 0 : 1;
  return count;
}

// The share of a box's pixels that are near the colour.
double ShareOf(const TShot& shot, TBox box, uint32_t colour) {
  int near = 0;
  for (int y = box.Y; y < box.Y + box.H; ++y)
    for (int x = box.X; x < box.X + box.W; ++x) near += Near(shot.At(x, y), colour) ? 1 : 0;
  return double(near) / double(box.W * box.H);
}

// A picture the build drew for the demo (build/demo/media/...), as a shot
// of opaque 0xRRGGBB pixels; empty when it does not decode.
TShot Picture(const std::string& name) {
  TShot shot;
  auto stream = TFileStream::Open(fs::path(KIV_BUILD_DIR) / "demo" / "media" / name, TFileMode::Read);
  if (!stream) return shot;
  const std::unique_ptr<TBitmap> bitmap = image_files::DecodePng(*stream);
  if (!bitmap) return shot;
  shot.width = bitmap->Width();
  shot.height = bitmap->Height();
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(bitmap->Pixels(y)[x] & 0xFFFFFF);
  return shot;
}

// The middle rows of the log's voice icons, top to bottom.
std::vector<int> VoiceIcons(const TShot& log) {
  std::vector<int> icons;
  for (int y = kLogLines.Y; y < kLogLines.Y + kLogLines.H; ++y)
    if (Near(log.At(kIconX + 6, y), kIcon) && !Near(log.At(kIconX + 6, y - 1), kIcon))
      icons.push_back(y - 8 + 12);
  return icons;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DemoPlay : public test::TPlayTest {
 protected:
  void SetUp() override {
    output = fs::path(KIV_BUILD_DIR) / "test-output" / "demo_play";
    fs::remove_all(output);
    fs::create_directories(output);
    title = Picture("image/title.png");
    room = Picture("image/room.png");
    ASSERT_EQ(title.width, 800) << "the demo's pictures are not built";
    ASSERT_EQ(room.width, 800);
    capture = std::make_unique<TToneCapture>(folder.Path() / "audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder.Path() / "audio.raw").c_str(), 1);
    runLimit = 300;
    StartGame("kiv_demo_play", fs::path(KIV_BUILD_DIR) / "demo" / "GameData");
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // The file of the next screenshot kept: the steps' order in its name.
  fs::path Numbered(const std::string& name) {
    const std::string number = std::to_string(++kept);
    return output / ((number.size() < 2 ? "0" : "") + number + "_" + name + ".png");
  }
  // Keeps the shot as a PNG under test-output/demo_play/ (the order of the
  // steps in its name).
  void Keep(const TShot& shot, const std::string& name) {
    TBitmap bitmap(shot.width, shot.height);
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) bitmap.Pixels(y)[x] = 0xFF000000u | shot.At(x, y);
    auto stream = TFileStream::Open(Numbered(name), TFileMode::Create);
    if (stream) {
      image_files::EncodePng(bitmap, *stream);
      stream->Flush();
    }
  }
  void Xdotool(const std::string& action, int x, int y) const {
    PointerAt(x, y, action);
  }
  // Does the action (a click, a key) and grabs until the condition holds,
  // giving each action five seconds before the next: a second click while
  // the first is still taking effect could go on a step too far. Keeps the
  // shot that passed (the last one when none did) under the name.
  template <class Condition, class Action>
  TShot Step(const std::string& name, Condition condition, std::chrono::seconds limit, Action action) {
    TShot shot;
    bool held = false;
    const auto check = [&](const TShot& s) { return held = condition(s); };
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      shot = Grab();
      if (check(shot)) break;
      action();
      const auto remaining =
          std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now());
      shot = GrabUntil(check, std::clamp<std::chrono::seconds>(remaining, 1s, 5s));
      if (held) break;
    }
    Keep(shot, name);
    return shot;
  }
  template <class Condition>
  TShot Step(const std::string& name, Condition condition, std::chrono::seconds limit) {
    const TShot shot = GrabUntil(condition, limit);
    Keep(shot, name);
    return shot;
  }

  // A page of the message window fully typed and waiting for a click: the
  // window and plate, text in it other than the page before's, and the
  // click-wait arrow at rest (it shows only once the page waits).
  static auto PageShown(const TShot& before) {
    return [&before](const TShot& s) {
      return ShareOf(s, kArrowTop, kArrow) > 0.8 && WindowAndPlateShown(s) && WhitePixels(s, kText) > 200 &&
             Differences(s, before, kText) > 200;
    };
  }
  // The message window over the scene: its light frame along its top and
  // left edges (the glass over a night scene can be as dark as the scene).
  static bool WindowShown(const TShot& s) {
    const int right = kPlate.X + kPlate.W + 20;  // the plate's foot lies over the top edge
    return ShareOf(s, {right, kWindow.Y + 1, kWindow.X + kWindow.W - 40 - right, 1}, kWindowFrame) > 0.9 &&
           ShareOf(s, {kWindow.X + 1, kWindow.Y + 20, 1, kWindow.H - 40}, kWindowFrame) > 0.9;
  }
  // The window and the name plate with its gold frame above it.
  static bool WindowAndPlateShown(const TShot& s) {
    return WindowShown(s) && ShareOf(s, {kPlate.X + 20, kPlate.Y + 1, kPlate.W - 40, 1}, kPlateFrame) > 0.9;
  }
  // The title's four buttons, each showing its caption over its plate.
  bool TitleShown(const TShot& s) const {
    for (TBox b : {kStart, kContinue, kSettings, kQuit})
      if (ShareLike(s, title, b) > 0.2 || WhitePixels(s, b) < 40) return false;
    return ShareLike(s, title, {0, 0, 180, 600}) > 0.9;
  }
  // The menu over the darkened scene: its buttons with their captions, the
  // scene around them darker than it was.
  static bool MenuShown(const TShot& s, const TShot& scene) {
    for (TBox b : {kMenuSave, kMenuLoad, kMenuLog, kMenuBack})
      if (WhitePixels(s, b) < 40) return false;
    const uint32_t was = scene.At(100, 300), now = s.At(100, 300);
    return Channel(now, 16) + Channel(now, 8) + Channel(now, 0) + 60 <
           Channel(was, 16) + Channel(was, 8) + Channel(was, 0);
  }
  // A system screen: its opaque header bar and the gold rule under it.
  static bool ScreenShown(const TShot& s, uint32_t header) {
    return ShareOf(s, {0, 0, 100, 56}, header) > 0.9 && ShareOf(s, {0, kRuleY, 800, 1}, kRule) > 0.9;
  }
  // The first slot chosen on a save or load screen shown before: its rim
  // lit where it was not, and the line under the slots changed.
  static auto SlotChosen(const TShot& screen) {
    return [&screen](const TShot& s) {
      return ShareOf(screen, kSlot0Rim, kChosenRim) < 0.1 && ShareOf(s, kSlot0Rim, kChosenRim) > 0.9 &&
             Differences(s, screen, kSlotLine) > 200;
    };
  }
  // Right clicks until the menu shows, then clicks a button of it until the
  // condition holds; the last shot.
  template <class Condition>
  TShot FromMenu(const std::string& name, const TShot& scene, TBox button, Condition shown) {
    const TShot menu = Step(
        name + "_menu", [&](const TShot& s) { return MenuShown(s, scene); }, 60s,
        [&] { Xdotool("click 3", 700, 300); });
    EXPECT_TRUE(MenuShown(menu, scene)) << "the menu never showed";
    return Step(name, shown, 60s, [&] { Click(button.CentreX(), button.CentreY()); });
  }

  // The settings form: the program's visible window other than the game's,
  // 0 when there is none.
  uint64_t FormWindow() {
    if (pid <= 0) return 0;
    if (game == 0) game = test::XdotoolFindProcessWindow(pid, "^kiv demo", 10);
    const std::string child = test::RunCommand("pgrep -P " + std::to_string(pid));
    std::istringstream ids(test::RunCommand("xdotool search --onlyvisible --pid " +
                                            child.substr(0, child.find('\n')) + " 2>/dev/null"));
    for (uint64_t id = 0; ids >> id;)
      if (id != game) return id;
    return 0;
  }
  void FormKey(uint64_t form, const std::string& keys) const {
    test::RunCommand("xdotool windowfocus --sync " + std::to_string(form) + " key --clearmodifiers " + keys);
  }
  void KeepForm(uint64_t form, const std::string& name) {
    int x = 0, y = 0, w = 0, h = 0;
    test::WindowGeometry(form, x, y, w, h);
    test::SaveScreenPng(Numbered(name).string(), x, y, w, h);
  }

  // The save slot's file and the player's settings file of the game folder.
  fs::path Slot0() const { return folder.Path() / "SaveData" / "SaveData0.svd"; }
  TSystemData UserSettings() const {
    TSystemData settings;
    auto stream = TFileStream::Open(folder.Path() / "GameData" / "System" / "config.txt", TFileMode::Read);
    if (stream) ReadUserSettings(settings, stream.get());
    return settings;
  }
  // The seed the game's save files are scrambled with (its settings').
  static uint32_t CodeKey() {
    TSystemData game;
    auto stream = TFileStream::Open(
        fs::path(KIV_SOURCE_DIR) / "demo" / "data" / "System" / "etc" / "Game.dat", TFileMode::Read);
    ReadGameSettings(game, stream.get());
    return static_cast<uint32_t>(game.CodeKey);
  }

  // The integer system variables of the game's system-data file, read
  // with the engine's own code; empty when the file does not check out.
  std::map<std::string, int> SystemVariables() const {
    const std::string bytes = ReadText(folder.Path() / "SaveData" / "SystemData.dat");
    TMemoryStream file(bytes.data(), bytes.size());
    TSystemDataSections sections;
    TValue table;
    std::map<std::string, int> values;
    if (!ParseSystemData(file, CodeKey(), sections) || !table.LoadFromStream(*sections.Table)) return values;
    for (int i = 0; i < table.Count(); ++i) {
      const TValueArrayCustom* storage = table.Item(i).Storage();
      TReturnValue value;
      if (storage && storage->ValueType == svtInteger && storage->GetItem(0, value))
        values[table.Item(i).Name()] = value.IntValue;
    }
    return values;
  }
  // The sample frames captured so far: the moment of a step in the sound.
  size_t Mark() { return capture->Read(); }
  // Where a tone first sounds from a mark on, in seconds after the mark
  // (-1: not heard); waits for the capture to hold it up to the limit.
  double HeardAfter(double frequency, size_t mark, std::chrono::seconds limit) {
    long at = -1;
    WaitFor([&] { return capture->Read(), (at = capture->FirstHeard(frequency, mark)) >= 0; }, limit);
    return at < 0 ? -1 : double(size_t(at) - mark) / TToneCapture::kRate;
  }
  // The settings form opened by the action; on its message page the text
  // speed's slider (the second) goes to its left end, and "設定" keeps it.
  // The form's keys are sent by giving it the input focus, which no window
  // manager hands back here: the game's window takes it again, as a
  // player's click on it would give it.
  void ChangeTextSpeed(const std::function<bool()>& open) {
    ASSERT_TRUE(open()) << "the settings form never opened";
    const uint64_t form = FormWindow();
    ASSERT_TRUE(test::WaitUntilDrawn(form));
    for (int page = 0; page < kMessagePage; ++page) FormKey(form, "ctrl+Next");
    FormKey(form, "Tab Tab Home");
    KeepForm(form, "settings_message_page");
    int x = 0, y = 0, w = 0, h = 0;
    test::WindowGeometry(form, x, y, w, h);
    test::RunCommand("xdotool mousemove " + std::to_string(x + kFormOkX) + " " +
                     std::to_string(y + kFormOkY) + " click 1");
    ASSERT_TRUE(WaitFor([&] { return FormWindow() == 0; }, 30s)) << "the settings form stayed open";
    test::RunCommand("xdotool windowfocus --sync " + std::to_string(game));
  }

  fs::path output;
  int kept = 0;
  uint64_t game = 0;
  TShot title, room;
  std::unique_ptr<TToneCapture> capture;
};

TEST_F(DemoPlay, ThePlayerTakesBothRoutesToTheEndingAndQuits) {
  ASSERT_FALSE(fs::exists(folder.Path() / "SaveData" / "SystemData.dat"));
  const TShot hill = Picture("image/hill.png"), roomNight = Picture("image/room_night.png"),
              ending = Picture("image/ending.png");
  ASSERT_EQ(hill.width, 800) << "the second scene's pictures are not built";
  ASSERT_EQ(roomNight.width, 800);
  ASSERT_EQ(ending.width, 800);
  ASSERT_TRUE(FindWindow("kiv demo", 800, 600)) << "no window";
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  game = test::XdotoolFindProcessWindow(pid, "^kiv demo", 10);
  const auto click = [&] { Click(760, 300); };

  // The title with its four buttons; the music started with it, and the
  // title call follows it.
  const TShot titleShot = Step(
      "title", [&](const TShot& s) { return TitleShown(s); }, 60s);
  ASSERT_TRUE(TitleShown(titleShot)) << "the title's buttons never showed";

  // "はじめから": the room, Aoi, and her first page typed into the window
  // under her name plate; then page two, where she smiles, and page three.
  const TShot blank{800, 600, std::vector<uint32_t>(800 * 600, 0)};
  const size_t started = Mark();
  ASSERT_TRUE(ClickUntil(
      kStart.CentreX(), kStart.CentreY(),
      [&] {
        return ShareLike(Grab(), room, {0, 0, 800, 100}) > 0.9;
      },
      60s))
      << "はじめから never started the first scene";
  const TShot page1 = Step("scene1_page1", PageShown(blank), 60s);
  const size_t page1Read = Mark();
  ASSERT_TRUE(WindowAndPlateShown(page1)) << "no message window or name plate over the room";
  EXPECT_LT(ShareLike(page1, room, kWindow), 0.05) << "the message window's glass is not over the room";
  ASSERT_GT(WhitePixels(page1, kText), 200) << "no text in the message window";
  EXPECT_LT(ShareLike(page1, room, kAoi), 0.5) << "Aoi is not in the room";
  const TShot page2 = Step("scene1_page2", PageShown(page1), 60s, click);
  ASSERT_GT(Differences(page2, page1, kText), 200) << "page two never showed";
  EXPECT_GT(Differences(page2, page1, kAoi), 100) << "Aoi's face did not change";
  const size_t toPage3 = Mark();
  const TShot page3 = Step("scene1_page3", PageShown(page2), 60s, click);
  ASSERT_GT(Differences(page3, page2, kText), 200) << "page three never showed";
  const size_t page3Read = Mark();

  // The choice: two buttons over the room.
  const auto choiceShown = [&](const TShot& s) {
    for (TBox b : {kHill, kStay})
      if (ShareLike(s, room, b) > 0.2 || WhitePixels(s, b) < 40) return false;
    return true;
  };
  const TShot choice = Step("choice", choiceShown, 60s, click);
  ASSERT_TRUE(choiceShown(choice)) << "the choice never showed";

  // The log from the menu: its header and rule over a veil, the three pages
  // read, the first and the third with a voice icon. A click on the first
  // icon plays page one's voice again.
  const TShot log =
      FromMenu("log", choice, kMenuLog, [](const TShot& s) { return ScreenShown(s, kLogHeader); });
  ASSERT_TRUE(ScreenShown(log, kLogHeader)) << "the log never showed: " << std::hex << log.At(20, 20);
  EXPECT_GT(WhitePixels(log, kLogLines), 400) << "no pages in the log";
  const std::vector<int> icons = VoiceIcons(log);
  ASSERT_EQ(icons.size(), 2u) << "the voiced pages one and three should show a voice icon";
  const size_t replayed = Mark();
  Xdotool("click 1", kIconX + 12, icons[0]);
  const double replay = HeardAfter(kAoi1, replayed, 30s);
  EXPECT_GE(replay, 0) << "page one's voice was not heard again after the click on its icon";
  EXPECT_LT(replay, 3) << "page one's voice came late after the click";
  // Escape closes the log; the choice is as it was.
  const TShot fromLog = Step(
      "log_closed",
      [&](const TShot& s) {
        return Differences(s, choice, {0, 0, 800, 600}) < 2000;
      },
      60s, [&] { Xdotool("key Escape", 760, 300); });
  ASSERT_LT(Differences(fromLog, choice, {0, 0, 800, 600}), 2000) << "the log never closed";

  // Saved to the first slot from the menu; the choice comes back.
  const TShot save =
      FromMenu("save", choice, kMenuSave, [](const TShot& s) { return ScreenShown(s, kSaveHeader); });
  ASSERT_TRUE(ScreenShown(save, kSaveHeader))
      << "the save screen never showed: " << std::hex << save.At(20, 20);
  // The first click chooses the slot and shows it chosen; the second saves.
  const TShot saveChosen =
      Step("save_slot_chosen", SlotChosen(save), 60s, [&] { Click(kSlot0.CentreX(), kSlot0.CentreY()); });
  ASSERT_TRUE(SlotChosen(save)(saveChosen)) << "the first slot did not look chosen after a click on it";
  EXPECT_TRUE(ScreenShown(saveChosen, kSaveHeader)) << "the first click on the slot left the save screen";
  EXPECT_FALSE(fs::exists(Slot0())) << "the first click on the slot saved at once";
  Step(
      "saving", [&](const TShot&) { return fs::exists(Slot0()); }, 60s,
      [&] { Click(kSlot0.CentreX(), kSlot0.CentreY()); });
  ASSERT_TRUE(fs::exists(Slot0())) << "nothing saved in the first slot";
  // (The pointer, left where the slot was, lights up a choice button: it
  // moves aside.)
  const TShot saved = Step(
      "saved",
      [&](const TShot& s) {
        return Differences(s, choice, {0, 0, 800, 600}) < 2000;
      },
      60s, [&] { Xdotool("", 760, 300); });
  ASSERT_LT(Differences(saved, choice, {0, 0, 800, 600}), 2000)
      << "the choice never came back after the save";

  // "丘へ行く": the hill at night with the window and Ren's name plate, the
  // night's music and Ren's voice; the route is kept in the system data at
  // once. The scene's three pages are typed on screen like the first
  // scene's, after the log, the voice replayed and the save.
  const size_t toHill = Mark();
  const auto onHill = [&](const TShot& s) {
    return ShareLike(s, hill, kBackdrop) > 0.9 && WindowAndPlateShown(s);
  };
  const TShot hillShown = Step("hill", onHill, 60s, [&] { Click(kHill.CentreX(), kHill.CentreY()); });
  ASSERT_TRUE(onHill(hillShown)) << "丘へ行く never led to the hill";
  const TShot hillPage1 = Step("hill_page1", PageShown(page3), 60s);
  ASSERT_TRUE(PageShown(page3)(hillPage1)) << "Ren's first page on the hill was not typed on screen";
  EXPECT_GE(HeardAfter(kRen1, toHill, 30s), 0) << "Ren's voice was not heard on the hill";
  EXPECT_EQ(SystemVariables()["route"], 1) << "the route was not kept";
  EXPECT_EQ(SystemVariables()["endings"], 0);
  const TShot hillPage2 = Step("hill_page2", PageShown(hillPage1), 60s, click);
  ASSERT_TRUE(PageShown(hillPage1)(hillPage2)) << "the hill's page two was not typed on screen";
  const TShot hillPage3 = Step("hill_page3", PageShown(hillPage2), 60s, click);
  ASSERT_TRUE(PageShown(hillPage2)(hillPage3)) << "the hill's page three was not typed on screen";

  // The slot loaded back from the menu's load screen, whose first slot shows
  // the choice's thumbnail: the choice as it was saved.
  const TShot load =
      FromMenu("load", hillPage3, kMenuLoad, [](const TShot& s) { return ScreenShown(s, kLoadHeader); });
  ASSERT_TRUE(ScreenShown(load, kLoadHeader))
      << "the load screen never showed: " << std::hex << load.At(20, 20);
  const TShot noData = Picture("System/FileSelect/nodata.png");
  int emptyLike = 0;
  for (int y = 0; y < kThumb0.H; ++y)
    for (int x = 0; x < kThumb0.W; ++x)
      emptyLike += Near(load.At(kThumb0.X + x, kThumb0.Y + y), noData.At(x, y));
  EXPECT_LT(emptyLike, kThumb0.W * kThumb0.H / 2) << "the first slot shows no thumbnail";
  // The first click chooses the slot and shows it chosen; the second loads.
  const TShot loadChosen =
      Step("load_slot_chosen", SlotChosen(load), 60s, [&] { Click(kSlot0.CentreX(), kSlot0.CentreY()); });
  ASSERT_TRUE(SlotChosen(load)(loadChosen)) << "the first slot did not look chosen after a click on it";
  EXPECT_TRUE(ScreenShown(loadChosen, kLoadHeader)) << "the first click on the slot left the load screen";
  Step(
      "loading", [](const TShot& s) { return !ScreenShown(s, kLoadHeader); }, 60s,
      [&] { Click(kSlot0.CentreX(), kSlot0.CentreY()); });
  const TShot loaded = Step(
      "loaded",
      [&](const TShot& s) {
        return Differences(s, saved, {0, 0, 800, 600}) < 2000;
      },
      60s, [&] { Xdotool("", 760, 300); });
  ASSERT_LT(Differences(loaded, saved, {0, 0, 800, 600}), 2000)
      << "the loaded choice differs from the saved one";

  // "部屋で待つ": the room at night.
  const size_t toRoom = Mark();
  const auto inRoom = [&](const TShot& s) {
    return ShareLike(s, roomNight, kBackdrop) > 0.9 && WindowAndPlateShown(s);
  };
  const TShot roomShown = Step("room_night", inRoom, 60s, [&] { Click(kStay.CentreX(), kStay.CentreY()); });
  ASSERT_TRUE(inRoom(roomShown)) << "部屋で待つ never led to the room at night";
  const TShot nightPage1 = Step("room_night_page1", PageShown(saved), 60s);
  ASSERT_TRUE(PageShown(saved)(nightPage1)) << "Ren's first page in the room was not typed on screen";
  EXPECT_GE(HeardAfter(kRen1, toRoom, 30s), 0) << "Ren's voice was not heard in the room at night";
  EXPECT_EQ(SystemVariables()["route"], 2) << "the other route was not kept";

  // The settings form from the menu: the text speed to its fastest.
  const int speedBefore = UserSettings().MessageSpeed;
  ChangeTextSpeed([&] {
    const TShot menu = Step(
        "settings_menu", [&](const TShot& s) { return MenuShown(s, nightPage1); }, 60s,
        [&] { Xdotool("click 3", 760, 300); });
    return MenuShown(menu, nightPage1) &&
           ClickUntil(
               kMenuSettings.CentreX(), kMenuSettings.CentreY(), [&] { return FormWindow() != 0; }, 60s);
  });
  if (HasFatalFailure()) return;
  // (The menu, should it still be open, closed with its back button.)
  const TShot afterForm = Step(
      "after_settings", [&](const TShot& s) { return !MenuShown(s, nightPage1) && inRoom(s); }, 60s,
      [&] {
        if (MenuShown(Grab(), nightPage1)) Click(kMenuBack.CentreX(), kMenuBack.CentreY());
      });
  ASSERT_TRUE(inRoom(afterForm)) << "the game did not come back after the settings form";

  // Pages two and three, typed at once now, then the ending over its own
  // picture.
  const TShot nightPage2 = Step("room_night_page2", PageShown(afterForm), 60s, click);
  ASSERT_TRUE(PageShown(afterForm)(nightPage2)) << "the room's page two was not shown";
  const TShot nightPage3 = Step("room_night_page3", PageShown(nightPage2), 60s, click);
  ASSERT_TRUE(PageShown(nightPage2)(nightPage3)) << "the room's page three was not shown";
  // The ending's one line is typed in gold and waits for a click.
  const auto endingShown = [&](const TShot& s) {
    return ShareLike(s, ending, kBackdrop) > 0.9 && WindowShown(s) && ShareOf(s, kText, kEndingText) > 0.005 &&
           ShareOf(s, kArrowTop, kArrow) > 0.8;
  };
  const TShot endingShot = Step("ending", endingShown, 60s, click);
  ASSERT_TRUE(endingShown(endingShot)) << "the ending never showed";

  // Clicked away: the title and its music again.
  const size_t toTitle = Mark();
  const TShot titleAgain = Step(
      "title_again", [&](const TShot& s) { return TitleShown(s); }, 60s, click);
  ASSERT_TRUE(TitleShown(titleAgain)) << "the ending never went back to the title";
  const double titleMusic = HeardAfter(kBar1, toTitle, 30s);

  // "終了" ends the program in order (and "yes" should the game ask).
  int status = -1;
  for (auto end = std::chrono::steady_clock::now() + 60s;
       status < 0 && std::chrono::steady_clock::now() < end;) {
    if (const uint64_t question = FormWindow()) {
      KeepForm(question, "quit_question");
      FormKey(question, "Return");
    } else {
      Click(kQuit.CentreX(), kQuit.CentreY());
    }
    status = WaitForExit(5s);
  }
  if (status != 0) Keep(Grab(), "not_ended");
  EXPECT_EQ(status, 0) << "終了 did not end the program with status 0\n"
                       << ReadText(folder.Path() / "stderr.txt");

  // What the game left: the route and ending of the second path, one
  // ending reached; the one slot saved at the choice; the text speed.
  const auto variables = SystemVariables();
  EXPECT_EQ(variables.count("route") ? variables.at("route") : -1, 2);
  EXPECT_EQ(variables.count("ending") ? variables.at("ending") : -1, 2);
  EXPECT_EQ(variables.count("endings") ? variables.at("endings") : -1, 1);
  TKivSaveData slot(CodeKey());
  const std::string bytes = ReadText(Slot0());
  TMemoryStream stream(bytes.data(), bytes.size());
  ASSERT_TRUE(slot.LoadFromStream(&stream, true, true)) << "the first slot's file does not load";
  EXPECT_NE(slot.Text(5).find(platform::Utf8ToSjis("約束")), std::string::npos)
      << "the slot's newest line is not page three's: " << slot.Text(5);
  EXPECT_FALSE(fs::exists(folder.Path() / "SaveData" / "SaveData1.svd")) << "a second slot was written";
  EXPECT_NE(speedBefore, 0);
  EXPECT_EQ(UserSettings().MessageSpeed, 0) << "the text speed did not change";

  // The sound, each at its moment: the music's first bar, its second a
  // second later and looping, the title call four seconds in; Aoi's voices
  // with her pages one and three; Ren's and the night's music after either
  // choice; the title's music again after the ending.
  capture->Read();
  const long bar1 = capture->FirstHeard(kBar1, 0);
  ASSERT_GE(bar1, 0) << "no music in " << capture->Frames() << " captured frames";
  const double rate = TToneCapture::kRate;
  EXPECT_NEAR(double(capture->FirstHeard(kBar2, size_t(bar1)) - bar1) / rate, 1.0, 0.25)
      << "the second bar comes after a second";
  EXPECT_NEAR(double(capture->FirstHeard(kTitleCall, size_t(bar1)) - bar1) / rate, 4.0, 0.5)
      << "the title call comes four seconds in";
  EXPECT_TRUE(capture->Heard(size_t(bar1) + 6 * TToneCapture::kRate, kBar2)) << "the music did not loop";
  const auto heardBetween = [&](double tone, size_t from, size_t to) {
    const long at = capture->FirstHeard(tone, from);
    return at >= 0 && size_t(at) <= to + TToneCapture::kRate;  // a second's slack for the capture's lag
  };
  EXPECT_TRUE(heardBetween(kAoi1, started, page1Read)) << "page one's voice did not come with the page";
  EXPECT_GE(capture->FirstHeard(kAoi2, started), long(toPage3)) << "page three's voice came before its page";
  EXPECT_TRUE(heardBetween(kAoi2, toPage3, page3Read)) << "page three's voice did not come with the page";
  EXPECT_LT(capture->FirstHeard(kRen1, toHill), long(toRoom)) << "Ren's voice was not heard on the hill";
  EXPECT_GE(capture->FirstHeard(kNightBar1, toHill), 0) << "the night's music did not start";
  EXPECT_GE(capture->FirstHeard(kNightBar2, toRoom), 0) << "the night's music did not play after the load";
  EXPECT_GE(titleMusic, 0) << "the title's music did not come back after the ending";
}

}  // namespace
}  // namespace kiv
