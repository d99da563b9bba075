// The message-log screen on a fake window's input, a clock the test steps,
// a sound front over a device rendered by hand and a layout served from
// memory: which entries it shows, scrolling by wheel, keys and bar, closing,
// the voice replay and the player's mutes, the line limit, and what it draws.
#include "screens/KivLogLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/KivLogdataLib.h"
#include "objects/widgets/MessageLibFixture.h"
#include "objects/widgets/ScrollBarLib.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "screens/KivMessageSelect.h"
#include "screens/support/LogScreenFakes.h"
#include "sound/OggWuvorbisLib.h"
#include "sound/support/OggPages.h"
#include "sound/support/SoundChannelFixtures.h"
#include "sound/uSoundLib.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv {
namespace {

// Served by the in-memory data files, like the pictures and the layout.
constexpr const char* kVoice = "voice\\v1.ogg";
constexpr int32_t kVoiceChannel = 15;  // the last of the sixteen streamed channels

// A key's first line answers for it: a test's own lines go before these.
// The window at (20, 10), text area 400 x 192 from its origin: eight lines
// of 24 pixels. A vertical bar at (600, 40): track 16 x 400, thumb 16 x 16.
constexpr int32_t kMsgX = 20, kMsgY = 10, kLineHeight = 24;
// The bar's track runs 400 pixels down from y 40, so y 48 is near its top and y 432 near its
// bottom.
constexpr int32_t kBarX = 600, kBarY = 40;

// Each no[n] line is a speaker group. The first field is its line colour ($40FF0000 tints group
// 0's lines a quarter red), the second its text colour, then a picture and the names it takes.
// Alice is in group 0 and Bob in group 1.
const char* const kLayout =
    "msg.position=20,10\r\n"
    "msg.TextSize=0,0,400,192\r\n"
    "msg.HitSize=0,0,400,192\r\n"
    "Font.Size=24,24\r\n"
    "DefaultViewCount=4\r\n"
    "VoiceIconImage=icon.bmp\r\n"
    "VoiceIconImagePosition=-16,0\r\n"
    "no[0]=$40FF0000,$FFFFFFFF,0,alice.bmp,Alice\r\n"
    "no[1]=0,$FF00FF00,0,,Bob\r\n"
    "scrollbar.button.filename=thumb.bmp\r\n"
    "scrollbar.bar.filename=track.bmp\r\n"
    "scrollbar.type=1\r\n"
    "ScrollBar.Position=600,40,0\r\n";

// The layout text as file bytes, taken byte for byte.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A bitmap of one colour, so any pixel it covers can be checked for that colour.
std::vector<uint8_t> Bitmap(int32_t width, int32_t height, uint32_t rgb) {
  test::TBmpSpec spec;
  spec.Width = width;
  spec.Height = height;
  spec.Value = [rgb](int32_t, int32_t) { return rgb; };
  return test::BmpBytes(spec);
}

class LogScreen : public ::testing::Test {
 protected:
  // The global settings are saved here and restored in TearDown. Actor 0's volume of 200 sets the
  // replay volume checked later.
  void SetUp() override {
    saved = SystemSettings;
    SystemSettings.ScreenWidth = 640;
    SystemSettings.ScreenHeight = 480;
    SystemSettings.Interlace = 0;
    SystemSettings.ActorVolume.fill(255);
    SystemSettings.ActorVolume[0] = 200;
    SystemSettings.ActorMute.fill(0);
    SystemSettings.VOICEMute = 0;
    for (auto& names : SystemSettings.ActorNames) names.clear();
    SystemSettings.ActorNames[0] = {"*"};
    std::string error;
    // The voice is an Ogg file, so the decoder library must load before any replay.
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
    ASSERT_TRUE(ddsd.Initialize());
    sound = std::make_unique<TSound>(&ddsd, 16384);
    graphic = std::make_unique<TKivGraphic>();
    window.SetMode(false, 640, 480);
    input = std::make_unique<TInput>(&window);
    host.input = input.get();
    host.sound = sound.get();
    host.graphic = graphic.get();
    host.log = &log;
    // The pictures sit in System\Log\, the folder the layout names them from.
    files.Add("System\\Log\\icon.bmp", Bitmap(12, 12, 0x00FFFF));
    files.Add("System\\Log\\alice.bmp", Bitmap(8, 8, 0xFF00FF));
    files.Add("System\\Log\\thumb.bmp", Bitmap(16, 16, 0xFFFFFF));
    files.Add("System\\Log\\track.bmp", Bitmap(16, 400, 0x808080));
    files.Add(kVoice, test::ReadOggFixture("tone660_44k_mono.ogg"));
    // The input's start gate passes.
    Poll(0);
    // A poll at 0 and another after kStartGate let the input pass its start gate, so events pushed
    // by the tests are not dropped.
    Poll(TInput::kStartGate);
  }
  void TearDown() override {
    // The screen is released first, before the sound it was given through the host.
    screen.reset();
    sound.reset();
    FreeVorbisDll();
    SystemSettings = saved;
  }

  void Poll(uint32_t ms) {
    // The clock moves first, then the pushed window events are delivered, and only then does the
    // input read them in the same step.
    clock.Advance(ms);
    window.ProcessEvents();
    input->Update();
  }
  // One frame of the engine's log state: input, then the screen.
  bool Frame(uint32_t ms = 20) {
    Poll(ms);
    // Returns what Update returns. The tests expect true only on the frame after the screen has
    // been asked to close.
    return screen->Update(ms);
  }
  void OpenWith(const std::string& layout) {
    // The layout file must be in place before the screen is built, because LayoutExists is checked
    // right after.
    files.Add("System\\Log\\Layout.dat", Bytes(layout));
    screen = std::make_unique<TKivLog>(&host);
    ASSERT_TRUE(screen->LayoutExists());
    screen->Open();
    // The recording glyphs go in after Open, so only the characters typed from then on are
    // recorded.
    screen->Lines()->SetGlyphs(&glyphs);
  }
  // Entries 1..Count, entry i saying "e<i>", by Alice, those in Voiced with
  // the voice.
  void AddEntries(int32_t count, std::vector<int32_t> voiced = {}) {
    for (int32_t i = 1; i <= count; ++i) {
      const bool voice = std::find(voiced.begin(), voiced.end(), i) != voiced.end();
      // Each entry has volume 128. An empty voice name marks an entry without a voice.
      log.Add("e" + std::to_string(i), "Alice", voice ? kVoice : "", 0, 0, 128, 0);
    }
  }
  // The log entries (1 = oldest) the lines show, top to bottom.
  std::vector<int32_t> Shown() {
    std::vector<int32_t> shown;
    for (int32_t k = 0; k < screen->Lines()->LineCount(); ++k)
      shown.push_back(log.Count() - screen->Lines()->LineEntry(k));
    return shown;
  }
  void Key(int32_t key) {
    // A press and a release, each on its own frame, so the screen sees the key go down and come
    // up.
    window.PushKey(key, true);
    Frame();
    window.PushKey(key, false);
    Frame();
  }
  void Wheel(int32_t delta) {
    window.PushWheel(delta);
    Frame();
  }
  // A click of the left button at a game position.
  void Click(int32_t x, int32_t y) {
    window.PushButton(platform::kVkLButton, true, x, y);
    Frame();
    window.PushButton(platform::kVkLButton, false, x, y);
    Frame();
  }
  int32_t LineMiddleY(int32_t k) {
    // The midpoint between line k's start and the next line's start, moved into screen space. With
    // lines starting at 0 and 24, that gives 10 + 12 = 22.
    return kMsgY + (screen->Lines()->LineStartY(k) + screen->Lines()->LineStartY(k + 1)) / 2;
  }

  TSystemData saved;
  platform::TTestClock clock{1000};
  // The platform clock is routed to the test clock for as long as the fixture lives.
  platform::TClockOverride clockOverride{clock};
  platform::TFakeWindow window;
  test::TManualSound ddsd;
  test::TMemoryDataFiles files;
  test::TRecordingGlyphs glyphs;
  std::unique_ptr<TSound> sound;
  std::unique_ptr<TKivGraphic> graphic;
  std::unique_ptr<TInput> input;
  TKivLogData log;
  test::TLogScreenHost host;
  std::unique_ptr<TKivLog> screen;
};

TEST_F(LogScreen, OpensOnTheNewestEntriesAndScrollsByKeysToEitherEnd) {
  // With ten entries and DefaultViewCount=4, the bar opens at value 6 of a maximum of 9. The view
  // starts at entry value + 1, which shows 7 to 10.
  AddEntries(10);
  OpenWith(kLayout);
  EXPECT_EQ(host.scenes, 1);
  EXPECT_EQ(screen->ScrollBar()->State().Maximum, 9);
  EXPECT_EQ(screen->ScrollBar()->State().Value, 6);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Shown(), (std::vector<int32_t>{7, 8, 9, 10}));
  EXPECT_EQ(screen->Lines()->LineStartY(1) - screen->Lines()->LineStartY(0), kLineHeight);

  // Nine lines, not eight: a line is started while the pen is still inside the 192-pixel area.
  Key(36);  // Home: the oldest at the top, lines while the pen is inside the area
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  Key(34);  // Page down
  EXPECT_EQ(screen->ScrollBar()->State().Value, 5);
  Key(40);  // Down
  EXPECT_EQ(Shown().front(), 7);
  Key(38);  // Up
  Key(33);  // Page up
  EXPECT_EQ(screen->ScrollBar()->State().Value, 0);
  // Value 9 leaves the newest entry alone at the top.
  Key(35);  // End: the newest alone at the top
  EXPECT_EQ(Shown(), (std::vector<int32_t>{10}));
  Key(40);  // further down keeps the view without WheelDownReturnGame
  EXPECT_EQ(Shown(), (std::vector<int32_t>{10}));
  EXPECT_TRUE(screen->IsOpen());
}

TEST_F(LogScreen, TheWheelScrollsUpToTheOldestAndDownClosesAtTheNewestWhenAsked) {
  AddEntries(10);
  OpenWith(std::string("WheelDownReturnGame=1\r\n") + kLayout);
  Frame();
  // Twenty steps up stop at value 0 and go no further.
  for (int i = 0; i < 20; ++i) Wheel(1);
  EXPECT_EQ(screen->ScrollBar()->State().Value, 0);
  EXPECT_EQ(Shown().front(), 1);
  Wheel(-1);
  EXPECT_EQ(Shown().front(), 2);
  // Scrolls first: End does not close while the view is not at the newest.
  Key(35);  // End while not at the newest: scrolls there
  EXPECT_EQ(Shown(), (std::vector<int32_t>{10}));
  EXPECT_EQ(screen->Result(), 0);
  // At the newest, with WheelDownReturnGame=1, a wheel step down asks the screen to close.
  window.PushWheel(-1);
  EXPECT_FALSE(Frame()) << "the close request is answered on the next frame";
  EXPECT_TRUE(Frame());
}

TEST_F(LogScreen, DraggingTheBarShowsFromItsValue) {
  AddEntries(10);
  OpenWith(kLayout);
  Frame();
  Frame();
  // Held at the top of the track: the oldest entries.
  window.PushButton(platform::kVkLButton, true, kBarX + 8, kBarY + 8);
  Frame();
  EXPECT_EQ(screen->ScrollBar()->State().Value, 0);
  Frame();
  EXPECT_EQ(Shown().front(), 1);
  // Dragged to the bottom: the newest.
  window.PushMove(kBarX + 8, kBarY + 392);
  Frame();
  Frame();
  EXPECT_EQ(screen->ScrollBar()->State().Value, 9);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{10}));
  window.PushButton(platform::kVkLButton, false, kBarX + 8, kBarY + 392);
  Frame();
}

TEST_F(LogScreen, RightClickAndTheCloseKeysCloseAfterTheMuteTime) {
  // -2 selects the right mouse button instead of a key. 27, 8 and 13 are Escape, Backspace and
  // Enter.
  for (const int32_t key : {-2, 27, 8, 13}) {
    SCOPED_TRACE(key);
    log.Clear();
    AddEntries(3);
    OpenWith(std::string("BeginMuteTime=100\r\n") + kLayout);
    if (key == -2) {
      window.PushButton(platform::kVkRButton, true, 100, 100);
      Frame();
      window.PushButton(platform::kVkRButton, false, 100, 100);
    } else {
      window.PushKey(key, true);
    }
    // BeginMuteTime is 100 ms. This press falls inside it, and the six 20 ms frames after it carry
    // the screen past it, yet the held key does nothing.
    EXPECT_FALSE(Frame()) << "ignored while muted";
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(screen->Result(), 0);
    if (key == -2) {
      window.PushButton(platform::kVkRButton, true, 100, 100);
      Frame();
      window.PushButton(platform::kVkRButton, false, 100, 100);
    } else {
      // The key must be released and pressed again after the mute time before it closes the
      // screen.
      window.PushKey(key, false);
      Frame();
      window.PushKey(key, true);
    }
    EXPECT_FALSE(Frame());
    EXPECT_EQ(screen->Result(), TKivLog::kClosing);
    EXPECT_TRUE(Frame());
    // The key is released after closing, so the next case starts with nothing held.
    screen->Close();
    EXPECT_FALSE(screen->IsOpen());
    if (key != -2) window.PushKey(key, false);
    Frame();
  }
}

TEST_F(LogScreen, AClickOnAVoicedLineReplaysItsVoiceAtTheSpeakersVolume) {
  // Entry 3 has the voice and is shown on line index 2.
  AddEntries(4, {3});
  OpenWith(kLayout);
  Frame();
  Frame();
  ASSERT_EQ(Shown(), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(screen->Lines()->LineVoice(1).empty());
  ASSERT_FALSE(screen->Lines()->LineVoice(2).empty());
  TSSound& streams = *sound->Streams();

  Click(kMsgX + 100, LineMiddleY(1));  // a line without a voice
  EXPECT_NE(streams.GetState(kVoiceChannel), kChannelPlaying);
  Click(kMsgX + 100, LineMiddleY(2));
  EXPECT_EQ(streams.GetState(kVoiceChannel), kChannelPlaying);
  EXPECT_EQ(streams.Record(kVoiceChannel).Type, kSoundTypeVoice);
  // Speaker group 0's volume times the entry's volume: 200 * 128 / 255 = 100 in integer division.
  EXPECT_EQ(streams.Record(kVoiceChannel).Volume, 200 * 128 / 255);
  // Replaying the voice takes the mark off the line.
  EXPECT_FALSE(screen->Lines()->LineMark(2)) << "the mark is taken";

  // Closing fades the replay out.
  screen->Close();
  // Close fades the voice channel to 0 over 500 ms rather than cutting it.
  EXPECT_EQ(streams.Record(kVoiceChannel).Volume, 0);
  EXPECT_EQ(streams.Record(kVoiceChannel).FadeMs, 500);
}

TEST_F(LogScreen, AMutedVoiceStaysSilent) {
  struct {
    const char* what;
    int32_t actorMute, voiceMute;
  } cases[] = {{"speaker group muted", 1, 0}, {"voice volume muted", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    AddEntries(2, {1, 2});
    OpenWith(kLayout);
    Frame();
    Frame();
    TSSound& streams = *sound->Streams();
    // The voice is already playing before the click, to show that a muted click stops it.
    ASSERT_TRUE(streams.Open(kVoiceChannel, kVoice, kSoundTypeVoice, true, 0));
    streams.Play(kVoiceChannel, false);
    SystemSettings.ActorMute[0] = c.actorMute;
    SystemSettings.VOICEMute = c.voiceMute;
    Click(kMsgX + 100, LineMiddleY(0));
    EXPECT_NE(streams.GetState(kVoiceChannel), kChannelPlaying) << "what played before is stopped too";
    SystemSettings.ActorMute[0] = 0;
    SystemSettings.VOICEMute = 0;
    Click(kMsgX + 100, LineMiddleY(0));
    EXPECT_EQ(streams.GetState(kVoiceChannel), kChannelPlaying);
    streams.ClearChannel(kVoiceChannel);
  }
}

TEST_F(LogScreen, AFullLogGivesAtMost128LinesAndNoWorkOnceFull) {
  // One-pixel characters in an area 4000 pixels tall: 128 lines fill only
  // the top of it.
  for (int32_t i = 1; i <= 300; ++i) log.Add("x", "Alice", "", 0, 0, 255, 0);
  OpenWith(std::string("Font.Size=1,1\r\nmsg.TextSize=0,0,400,4000\r\nDefaultViewCount=256\r\n") + kLayout);
  ASSERT_EQ(log.Count(), 256);
  Frame();
  EXPECT_EQ(screen->Lines()->LineCount(), TMessageSelect::kMaxLines);
  EXPECT_EQ(screen->LastFillSteps(), TMessageSelect::kMaxLines);
  EXPECT_EQ(glyphs.Draws.size(), size_t(TMessageSelect::kMaxLines));
  glyphs.Draws.clear();
  Frame();
  EXPECT_EQ(screen->LastFillSteps(), 0);
  EXPECT_TRUE(glyphs.Draws.empty()) << "a full window types nothing more";
  EXPECT_EQ(screen->Lines()->LineEntry(127), 255 - 127);
}

TEST_F(LogScreen, OneEntryShowsWhateverTheViewCount) {
  AddEntries(1);
  OpenWith(std::string("DefaultViewCount=1\r\n") + kLayout);
  Frame();
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1}));
  Key(40);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1}));
}

TEST_F(LogScreen, AnEmptyLogShowsItsTextOnce) {
  // The area is only 4 pixels tall, with 100 given for msg.Space, yet over three frames the empty
  // text is typed once.
  OpenWith(std::string("EmptyText=none\r\nmsg.Space=100\r\nmsg.TextSize=0,0,400,4\r\n") + kLayout);
  Frame();
  Frame();
  Frame();
  std::string typed;
  for (const auto& d : glyphs.Draws) typed += d.Char;
  EXPECT_EQ(typed, "none");
}

TEST_F(LogScreen, NamesGroupsAndLocksShapeTheText) {
  struct {
    const char* layout;
    const char* speaker;
    const char* text;
    const char* typed;
    uint32_t color;
  } cases[] = {
      {"DivideNameText=/\r\nDivideNameIndex=1\r\nDivideNameFormat=[c,%%%ActColor]%%%NAME:\r\n"
       "no[2]=0,$FF0000FF,0,,x/bob\r\n",
       "x/Bob", "hi", "Bob:hi", 0xFF0000FF},
      {"DivideNameText=/\r\nDivideNameIndex=2\r\nDivideNameFormat=%%%name:\r\n", "x/Bob", "hi", "x/Bob:hi",
       0xFFFFFFFF},
      {"", "Bob", "a[c,$FFFF0000]b", "ab", 0xFFFF0000},
      {"LockColor=TRUE\r\n", "Bob", "a[c,$FFFF0000]b", "ab", 0xFF00FF00},
      {"", "Bob", "a[p,0,100]b[w,5000]c", "abc", 0xFF00FF00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    SCOPED_TRACE(c.text);
    log.Clear();
    log.Add(c.text, c.speaker, "", 0, 0, 255, 0);
    glyphs.Draws.clear();
    OpenWith(std::string(c.layout) + kLayout);
    Frame();
    std::string typed;
    for (const auto& d : glyphs.Draws) typed += d.Char;
    EXPECT_EQ(typed, c.typed);
    ASSERT_FALSE(glyphs.Draws.empty());
    EXPECT_EQ(glyphs.Draws.back().Color, c.color);
    EXPECT_EQ(glyphs.Draws.back().Y, 0) << "the pen stays on the entry's line";
  }
}

TEST_F(LogScreen, SpeakerGroupsComeFromTheLayout) {
  // The extra groups go first so that kLayout's lines do not answer for them.
  OpenWith(std::string("no[3]=0,0,0,,bob,Carol\r\nno[4]=0,0,0,,*\r\n") + kLayout);
  // Names match in any case, and the first group listing a name wins. An empty name gives 31.
  EXPECT_EQ(screen->FindActor("Bob"), 1) << "the first group that lists the name";
  EXPECT_EQ(screen->FindActor("carol"), 3);
  EXPECT_EQ(screen->FindActor("Alice"), 0);
  EXPECT_EQ(screen->FindActor("Dave"), 4) << "\"*\" takes every name";
  EXPECT_EQ(screen->FindActor(""), 31);
}

TEST_F(LogScreen, DrawsTheSceneLineColoursPicturesAndVoiceIcons) {
  AddEntries(2, {2});
  OpenWith(std::string("BorderLineColor=$FFFFFF00\r\nCharctorImagePosition=-12,0\r\n") + kLayout);
  Frame();
  Frame();
  screen->Draw();
  const TARGB8888& frame = graphic->Compositor()->FrameImage;
  ASSERT_EQ(frame.Width(), 640);
  auto rgb = [&](int32_t x, int32_t y) { return frame.GetPixel(float(x), float(y)) & 0xFFFFFF; };
  EXPECT_EQ(rgb(630, 470), test::TLogScreenHost::kSceneColor & 0xFFFFFF) << "the captured scene";
  // The voice icon beside the second line only, the speaker picture beside
  // both, the border under each.
  EXPECT_EQ(rgb(kMsgX - 16 + 2, kMsgY + kLineHeight + 2), 0x00FFFFu);
  EXPECT_NE(rgb(kMsgX - 16 + 2, kMsgY + 2), 0x00FFFFu);
  // Alice's picture sits 12 pixels left of the text on each line.
  EXPECT_EQ(rgb(kMsgX - 12 + 2, LineMiddleY(0)), 0xFF00FFu);
  // The border colour fills the last pixel row of each 24-pixel line.
  EXPECT_EQ(rgb(kMsgX + 200, kMsgY + kLineHeight - 1), 0xFFFF00u);
  EXPECT_EQ(rgb(kMsgX + 200, kMsgY + 2 * kLineHeight - 1), 0xFFFF00u);
  // Group 0's line colour (a quarter of red) over the scene between the
  // glyphs.
  const uint32_t tinted = rgb(kMsgX + 300, kMsgY + 5);
  // A quarter-alpha red over the scene raises red and keeps blue low, without fixing exact values.
  EXPECT_GT((tinted >> 16) & 0xFF, 0x20u);
  EXPECT_LT(tinted & 0xFF, 0x80u);
}

}  // namespace
}  // namespace kiv
