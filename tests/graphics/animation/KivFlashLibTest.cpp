// The Flash player against a fake control that has frames (what it was told,
// the click rules, frame clamping, FSCommand routing, the saved record and
// restoring it) and against the platform's null control (its answers).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/animation/KivFlashLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "platform/files.h"
#include "support/TempDir.h"
#include "support/fakes/fake_rows_display.h"

namespace kiv {
namespace {

// What a fake control was told, shared with the test after the player
// takes the control.
struct TControlLog {
  // Only GotoFrame and Recreate append here, each as one string, so a test can compare the exact
  // order of those two calls.
  std::vector<std::string> calls;
  int frame = 0;
  bool playing = false;
  bool visible = false;
  // Starts true so that a test can see the player turn the right-click menu off when it loads a
  // movie.
  bool menu = true;
  int left = 0, top = 0, width = 0, height = 0;
  std::string quality;
  std::string movie;
  // Every fake registers itself here when built. It clears the pointer on destruction only if it
  // is still the one registered, so a newer fake's entry survives when an older fake is destroyed.
  platform::TFlashControl* control = nullptr;
};

class TFakeControl : public platform::TFlashControl {
 public:
  TFakeControl(TControlLog& log, int frames) : log_(log), frames_(frames) { log_.control = this; }
  ~TFakeControl() override {
    if (log_.control == this) log_.control = nullptr;
  }
  void SetMenu(bool Menu) override { log_.menu = Menu; }
  bool Menu() const override { return log_.menu; }
  void SetLoop(bool) override {}
  void SetScale(const std::string&) override {}
  void SetQuality2(const std::string& Quality) override { log_.quality = Quality; }
  // The frame count is fixed when the fake is made, and the player clamps its frame requests
  // against it.
  int TotalFrames() const override { return frames_; }
  void LoadMovie(int, const std::string& Path) override { log_.movie = Path; }
  void Play() override { log_.playing = true; }
  void Stop() override { log_.playing = false; }
  // Rewind only resets the frame and adds nothing to calls, so a test that clears calls sees only
  // its own goto.
  void Rewind() override { log_.frame = 0; }
  void GotoFrame(int Frame) override {
    log_.calls.push_back("goto " + std::to_string(Frame));
    log_.frame = Frame;
  }
  int CurrentFrame() const override { return log_.frame; }
  bool IsPlaying() const override { return log_.playing; }
  void SetVariable(const std::string& Name, const std::string& Value) override { vars_[Name] = Value; }
  std::string GetVariable(const std::string& Name) const override {
    auto found = vars_.find(Name);
    return found == vars_.end() ? std::string() : found->second;
  }
  void SetBounds(int Left, int Top, int Width, int Height) override {
    log_.left = Left, log_.top = Top, log_.width = Width, log_.height = Height;
  }
  void Show() override { log_.visible = true; }
  void Hide() override { log_.visible = false; }
  bool Visible() const override { return log_.visible; }
  void SetFocus() override {}
  void Update() override {}
  // Recreate is logged so that a test can check that a new size rebuilt the control.
  void Recreate() override { log_.calls.push_back("recreate"); }

 private:
  TControlLog& log_;
  int frames_;
  std::map<std::string, std::string> vars_;
};

class FlashPlayer : public ::testing::Test {
 protected:
  // SetUp points the program folder at a temporary directory and flushes the path cache so lookups
  // see it. It also sets an 800 x 600 screen against a 1024 x 768 game, which gives the centring
  // offsets 112 and 84 used below.
  void SetUp() override {
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    platform::FlushPathCache();
    folder.Write("GameData/movie/title.swf", "FWS movie bytes");
    InitSystemSettings();
    SystemSettings.ScreenWidth = 800;
    SystemSettings.ScreenHeight = 600;
    DataFolder = "GameData\\";
    dddd.GameWidth = 1024, dddd.GameHeight = 768;
    ASSERT_TRUE(dddd.TryInitialize());
  }
  // The program folder is put back so that later tests resolve paths as before.
  void TearDown() override {
    DataFolder.clear();
    platform::SetProgramFolder(previousFolder);
  }
  // Each call of the factory makes a new fake bound to the fixture's one log, so log.control
  // follows the latest control the player makes.
  platform::TFlashControlFactory Fake(int frames) {
    return [this, frames] { return std::make_unique<TFakeControl>(log, frames); };
  }

  test::TTempDir folder;
  std::filesystem::path previousFolder;
  platform::TRowsDisplay display;
  TDDDD7 dddd{&display};
  TDirectXPack screen{&dddd, nullptr};
  TControlLog log;
};

TEST_F(FlashPlayer, ResetLeavesNoControlAndTheDefaults) {
  TFlashPlayer player(Fake(100));
  EXPECT_FALSE(player.Control());
  EXPECT_EQ(player.X, 0);
  EXPECT_EQ(player.Y, 0);
  EXPECT_EQ(player.Width, 320);
  EXPECT_EQ(player.Height, 240);
  EXPECT_EQ(player.Quality, "AutoHigh");
  EXPECT_FALSE(player.MenuFlag);
  // Without a control everything is quiet.
  std::string value = "old";
  // With no control, GetVariable still overwrites the output, here with an empty string.
  player.GetVariable("a", value);
  EXPECT_EQ(value, "");
  EXPECT_EQ(player.TotalFrames(), 0);
  EXPECT_FALSE(player.IsLoaded());
}

TEST_F(FlashPlayer, GotoFrameIsClampedToTheMovie) {
  const struct {
    int frames, asked, sent;
  } cases[] = {{100, -5, 0}, {100, 1000, 99}, {100, 42, 42}, {100, 99, 99}, {0, 5, -1}, {0, -5, -1}};
  for (const auto& c : cases) {
    TFlashPlayer player(Fake(c.frames));
    ASSERT_TRUE(player.LoadMovie((folder.Path() / "GameData/movie/title.swf").string()));
    // Calls are cleared after loading so that only the goto from this case is compared.
    log.calls.clear();
    player.GotoFrame(c.asked);
    EXPECT_EQ(log.calls, std::vector<std::string>{"goto " + std::to_string(c.sent)})
        << c.frames << " " << c.asked;
  }
}

// The click rule and the right-click menu, message by message: which mouse
// events run and whether the control sees each message.
TEST_F(FlashPlayer, ClickRulesOfTheControlWindow) {
  using M = TFlashMessage;
  struct TCase {
    const char* name;
    bool menu, lock;
    std::vector<M> messages;
    std::string events;
    std::string passed;  // one letter per message: y passed on, n swallowed
  };
  const TCase cases[] = {
      {"press and release clicks", false, false, {M::LButtonDown, M::LButtonUp}, "down up click ", "yy"},
      {"leaving between gives no click",
       false,
       false,
       {M::LButtonDown, M::MouseLeave, M::LButtonUp},
       "down up ",
       "yyy"},
      {"move reports its place", false, false, {M::MouseMove}, "move ", "y"},
      {"right press swallowed without menu", false, false, {M::RButtonDown, M::RButtonUp}, "", "ny"},
      {"right press passed with the menu", true, false, {M::RButtonDown}, "", "y"},
      {"locked release is swallowed", false, true, {M::LButtonDown, M::LButtonUp}, "down up click ", "yn"},
      {"release without press gives no click", false, false, {M::LButtonUp}, "up ", "y"},
  };
  for (const TCase& c : cases) {
    // The menu flag is set again after construction, so the log holds the case's value whatever
    // constructing the control wrote to it.
    log.menu = c.menu;
    TShockwaveFlashEx control(std::make_unique<TFakeControl>(log, 10));
    log.menu = c.menu;
    // With the lock on, the left release is kept from the control, but the down, up and click
    // events still fire.
    control.LockMouseClick = c.lock;
    std::string events, passed;
    control.OnMouseDown = [&](TShockwaveFlashEx* sender, TFlashMouseButton button, uint32_t shift, int32_t x,
                              int32_t y) {
      EXPECT_EQ(sender, &control);
      EXPECT_EQ(button, mbLeft);
      EXPECT_EQ(shift, 0u);
      EXPECT_EQ(x, -3);
      EXPECT_EQ(y, 7);
      events += "down ";
    };
    control.OnMouseUp = [&](TShockwaveFlashEx*, TFlashMouseButton, uint32_t, int32_t, int32_t) {
      events += "up ";
    };
    control.OnMouseMove = [&](TShockwaveFlashEx*, uint32_t, int32_t x, int32_t y) {
      EXPECT_EQ(x, -3);
      EXPECT_EQ(y, 7);
      events += "move ";
    };
    control.OnClick = [&](TShockwaveFlashEx*) { events += "click "; };
    // X -3 and Y 7 as the signed halves of the message's parameter.
    const uint32_t place = (7u << 16) | 0xFFFDu;
    // WndProc returns true when the message passes on to the control and false when it is
    // swallowed.
    for (M m : c.messages) passed += control.WndProc(m, place) ? "y" : "n";
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(passed, c.passed) << c.name;
  }
}

TEST_F(FlashPlayer, PopupMenuOpensOnRightReleaseAfterPress) {
  TShockwaveFlashEx control(std::make_unique<TFakeControl>(log, 10));
  control.SetBounds(100, 50, 320, 240);
  std::vector<std::pair<int, int>> opened;
  control.PopupMenu = [&](int32_t x, int32_t y) { opened.push_back({x, y}); };
  // A right release with no right press before it opens no menu.
  control.WndProc(TFlashMessage::RButtonUp, (5u << 16) | 4u);
  EXPECT_TRUE(opened.empty());
  control.WndProc(TFlashMessage::RButtonDown, (5u << 16) | 4u);
  control.WndProc(TFlashMessage::RButtonUp, (5u << 16) | 4u);
  // The menu opens at the control's bounds plus the message's point: 100 + 4 and 50 + 5 give (104,
  // 55).
  EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{104, 55}}));
  EXPECT_FALSE(control.Pressed());
}

TEST_F(FlashPlayer, OpenPlaceAndFSCommandRouting) {
  TKivFlashLib flash(&screen, Fake(100));
  std::vector<std::string> events;
  flash.OnEvent = [&](const std::string& command, const std::string& args) {
    events.push_back(command + ":" + args);
  };
  // A file that cannot be found fails and leaves the state at 0, not loaded.
  EXPECT_FALSE(flash.Open("missing.swf"));
  EXPECT_EQ(flash.GetState(), 0);
  ASSERT_TRUE(flash.Open("title.swf"));
  // The record keeps the name as given, while the control gets the absolute path under
  // GameData/movie.
  EXPECT_EQ(flash.Record().Get(FlashRecord::FileName), "title.swf");
  EXPECT_EQ(std::filesystem::path(log.movie),
            std::filesystem::absolute(folder.Path() / "GameData/movie/title.swf"));
  // Loaded hidden, stopped and rewound, with the quality the player keeps.
  EXPECT_EQ(flash.GetState(), 1);
  EXPECT_FALSE(log.visible);
  EXPECT_EQ(log.quality, "AutoHigh");
  EXPECT_FALSE(log.menu);
  // Centred: (1024 - 800) / 2, (768 - 600) / 2.
  flash.SetPosition(0, 0);
  // Place (0, 0) goes to the control shifted by the centring offsets (112, 84), while the record
  // keeps the unshifted 0.
  EXPECT_EQ(log.left, 112);
  EXPECT_EQ(log.top, 84);
  EXPECT_EQ(flash.Record().Get(FlashRecord::X), 0);
  // A new size remakes the control and shows it.
  flash.SetSize(400, 300);
  EXPECT_TRUE(log.visible);
  EXPECT_EQ(log.width, 400);
  EXPECT_EQ(log.calls.back(), "recreate");

  // The movie's commands reach the engine only once it plays.
  if (log.control->OnFSCommand) log.control->OnFSCommand("early", "x");
  EXPECT_TRUE(events.empty());
  flash.Play();
  // State 2 is playing, 1 is loaded and stopped, and 0 is nothing loaded.
  EXPECT_EQ(flash.GetState(), 2);
  ASSERT_TRUE(log.control->OnFSCommand);
  log.control->OnFSCommand("ShowMenu", "1,2");
  EXPECT_EQ(events, std::vector<std::string>{"ShowMenu:1,2"});
  flash.Stop();
  EXPECT_EQ(flash.GetState(), 1);
  // Stopping keeps the control shown.
  EXPECT_TRUE(log.visible);
}

TEST_F(FlashPlayer, RecordBytesAndRestoring) {
  TKivFlashLib flash(&screen, Fake(100));
  // Nothing loaded: state 0 and frame 0, the stored place and name kept.
  flash.SetPosition(-2, 3);
  TMemoryStream empty;
  ASSERT_TRUE(flash.SaveToStream(empty));
  // The record is 2198 bytes even when nothing is loaded, and its first byte holds the state.
  ASSERT_EQ(empty.Size(), 2198);
  EXPECT_EQ(empty.Memory()[0], 0);
  EXPECT_EQ(TRecordReader(empty.Bytes()).Get(FlashRecord::X), -2);

  ASSERT_TRUE(flash.Open("title.swf"));
  flash.SetPosition(10, 20);
  flash.SetSize(300, 200);
  flash.Play();
  flash.GotoFrame(42);
  TMemoryStream saved;
  ASSERT_TRUE(flash.SaveToStream(saved));
  ASSERT_EQ(saved.Size(), 2198);
  const uint8_t* b = saved.Memory();
  // The layout is: state in byte 0, name length in byte 1, name from byte 2 in a 127-byte field,
  // then X, Y, width, height and frame as little-endian int32 at 129, 133, 137, 141 and 145.
  // Everything from 149 on is zero.
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[1], 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 2), 9), "title.swf");
  const auto i32 = [&](size_t at) {
    // The top byte is cast to unsigned before the shift by 24 so the result is built as unsigned
    // before being read as signed.
    return int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
  };
  EXPECT_EQ(i32(129), 10);
  EXPECT_EQ(i32(133), 20);
  EXPECT_EQ(i32(137), 300);
  EXPECT_EQ(i32(141), 200);
  EXPECT_EQ(i32(145), 42);
  for (size_t i = 149; i < 2198; ++i) ASSERT_EQ(b[i], 0) << i;

  // Playing comes back playing from its frame.
  TKivFlashLib restored(&screen, Fake(100));
  saved.Rewind();
  ASSERT_TRUE(restored.LoadFromStream(saved));
  EXPECT_EQ(restored.GetState(), 2);
  EXPECT_EQ(log.frame, 42);
  // The restored X of 10 again reaches the control with the 112 centring offset added.
  EXPECT_EQ(log.left, 10 + 112);
  EXPECT_EQ(log.width, 300);
  // Loaded but stopped comes back shown and stopped at its frame.
  std::vector<uint8_t> stopped(saved.Bytes());
  // Changing the state byte to 1 turns the saved playing record into a stopped one.
  stopped[0] = 1;
  TMemoryStream in(stopped.data(), stopped.size());
  TKivFlashLib again(&screen, Fake(100));
  ASSERT_TRUE(again.LoadFromStream(in));
  EXPECT_EQ(again.GetState(), 1);
  EXPECT_TRUE(log.visible);
  EXPECT_EQ(log.frame, 42);
  // The restored record must equal the bytes it was loaded from, byte for byte.
  EXPECT_TRUE(std::equal(again.Record().Bytes().begin(), again.Record().Bytes().end(), stopped.begin()));
}

TEST_F(FlashPlayer, LongNamesAreCutAndOversizedLengthBytesClamped) {
  const std::string longName(130, 'n');
  folder.Write("GameData/movie/" + longName, "FWS");
  // The name cut to 127 characters is written too, so restoring from a record that holds only 127
  // bytes finds a file.
  folder.Write("GameData/movie/" + longName.substr(0, 127), "FWS");
  TKivFlashLib flash(&screen, Fake(10));
  ASSERT_TRUE(flash.Open(longName));
  // The full name is loaded, the record keeps 127 bytes of it.
  EXPECT_EQ(std::filesystem::path(log.movie).filename().string(), longName);
  // Opening uses the full 130-character name, but the record's name field holds only 127 bytes.
  EXPECT_EQ(flash.Record().Get(FlashRecord::FileName), longName.substr(0, 127));

  std::vector<uint8_t> record(2198, 0);
  // A length past the 127-byte field is clamped to 127 when read, and the clamped value is then
  // stored in the record.
  record[1] = 250;  // beyond the field
  for (int i = 2; i < 129; ++i) record[i] = 'n';
  TMemoryStream in(record.data(), record.size());
  ASSERT_TRUE(flash.LoadFromStream(in));
  EXPECT_EQ(flash.Record().Bytes()[1], 127);
  EXPECT_EQ(std::filesystem::path(log.movie).filename().string(), longName.substr(0, 127));
  EXPECT_EQ(flash.GetState(), 1);

  // One byte short of 2198 fails to load and leaves the state at 0.
  TMemoryStream shortStream(record.data(), 2197);
  EXPECT_FALSE(flash.LoadFromStream(shortStream));
  EXPECT_EQ(flash.GetState(), 0);
}

TEST_F(FlashPlayer, ControlThatCannotBeMadeRaisesTheMessage) {
  // The factory returns an empty pointer, so opening must raise EFlashError with the create-failed
  // text and keep no control.
  TKivFlashLib flash(&screen, [] { return std::unique_ptr<platform::TFlashControl>(); });
  try {
    flash.Open("title.swf");
    ADD_FAILURE() << "no error raised";
  } catch (const EFlashError& error) {
    EXPECT_EQ(std::string(error.what()), std::string(flash_texts::kCreateFailed));
  }
  EXPECT_FALSE(flash.Player().Control());
  EXPECT_EQ(flash.GetState(), 0);
}

// The platform's own control: no Flash runtime, so a loaded movie answers as
// one of 0 frames that never plays.
TEST_F(FlashPlayer, NullControlAnswers) {
  // With no factory given, the player uses the platform's null control.
  TKivFlashLib flash(&screen);
  ASSERT_TRUE(flash.Open("title.swf"));
  EXPECT_EQ(flash.GetState(), 1);
  EXPECT_EQ(flash.TotalFrames(), 0);
  EXPECT_EQ(flash.CurrentFrame(), 0);
  flash.Play();
  EXPECT_EQ(flash.GetState(), 1);
  flash.SetVariable("score", "10");
  std::string value = "old";
  flash.GetVariable("score", value);
  EXPECT_EQ(value, "");
  flash.GotoFrame(5);
  EXPECT_EQ(flash.CurrentFrame(), 0);
  TMemoryStream saved;
  ASSERT_TRUE(flash.SaveToStream(saved));
  // The saved state is 1 because Play never starts the null control.
  EXPECT_EQ(saved.Memory()[0], 1);
  EXPECT_EQ(TRecordReader(saved.Bytes()).Get(FlashRecord::Frame), 0);
  saved.Rewind();
  TKivFlashLib restored(&screen);
  ASSERT_TRUE(restored.LoadFromStream(saved));
  EXPECT_EQ(restored.GetState(), 1);
  flash.Clear();
  EXPECT_EQ(flash.GetState(), 0);
  // Clear empties the record's name as well as setting the state to 0.
  EXPECT_EQ(flash.Record().Get(FlashRecord::FileName), "");
}

}  // namespace
}  // namespace kiv
