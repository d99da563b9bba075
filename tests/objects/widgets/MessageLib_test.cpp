// The message window: typing at its interval, clicks, full pages, the
// voice, the log, fades, the saved record and a save taken while typing.
#include "objects/widgets/MessageLib.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/widgets/KivLogdataLib.h"
#include "objects/widgets/MessageLibFixture.h"
#include "sound/OggWuvorbisLib.h"
#include "sound/support/OggPages.h"
#include "sound/support/SoundChannelFixtures.h"
#include "sound/uSoundLib.h"

namespace kiv {
namespace {

using test::Sjis;

// The characters drawn, as (x, y) pen positions.
std::vector<std::pair<int32_t, int32_t>> Pens(const test::TRecordingGlyphs& G, size_t From = 0) {
  // Starting at From lets a test pass the draw count taken before a step and get only the pens
  // that step drew.
  std::vector<std::pair<int32_t, int32_t>> pens;
  for (size_t i = From; i < G.Draws.size(); ++i) pens.emplace_back(G.Draws[i].X, G.Draws[i].Y);
  return pens;
}

// Differing sizes answer false before any pixel is read. Every 32-bit pixel is compared, alpha
// included, so two canvases match only if they are identical.
bool SameCanvas(const TARGB8888& A, const TARGB8888& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t y = 0; y < A.Height(); ++y)
    for (int32_t x = 0; x < A.Width(); ++x)
      if (A.ScanLine(y)[x] != B.ScanLine(y)[x]) return false;
  return true;
}

// SystemSettings, AutoPlayWaitCounter and MessageCanvasSideLimit are globals the windows read, so
// each test starts from and leaves behind the same values.
class MessageLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SystemSettings;
    // Zeroed so the full-page test's check that the counter reached the auto-play click time
    // counts only that test's wait.
    AutoPlayWaitCounter = 0;
  }
  void TearDown() override {
    SystemSettings = saved_;
    AutoPlayWaitCounter = 0;
    // The canvas-size test lowers this limit per case; restoring the cap keeps later tests'
    // canvases at their requested size.
    MessageCanvasSideLimit = kMessageCanvasSideCap;
  }

  // One recorder is shared by every window a test makes with it, so Draws keeps growing across
  // windows unless a test clears it.
  test::TRecordingGlyphs glyphs;
  TKivLogData log;

 private:
  TSystemData saved_;
};

// MakeWindow gives a 50 ms interval, 32-pixel cells and a 160-pixel line, so three characters fit
// at x 0, 32 and 64.
TEST_F(MessageLibTest, CharactersAppearAtTheIntervalAndLinesEndAtTheAreaEdge) {
  auto w = test::MakeWindow(glyphs);
  w->AddText(Sjis("あいうえ"));
  EXPECT_EQ(w->GetState(), msTyping);
  // 49 ms is one short of the interval, so nothing is drawn yet; the next 1 ms completes it.
  w->Update(0, 49);
  EXPECT_TRUE(glyphs.Draws.empty());
  w->Update(0, 1);
  EXPECT_EQ(glyphs.Draws.size(), 1u);
  // 100 ms is two intervals: the second and third characters.
  w->Update(0, 100);
  EXPECT_EQ(glyphs.Draws.size(), 3u);
  // The fourth would end within two cells of the edge: a new line takes
  // one step, the character the next.
  w->Update(0, 50);
  // This 50 ms step went to the line break, not to a character.
  EXPECT_EQ(glyphs.Draws.size(), 3u);
  w->Update(0, 50);
  ASSERT_EQ(glyphs.Draws.size(), 4u);
  // The new line starts at x 0, one 32-pixel line height down.
  EXPECT_EQ(Pens(glyphs), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {32, 0}, {64, 0}, {0, 32}}));
  EXPECT_EQ(glyphs.Draws[3].Char, Sjis("え"));
  // Without a colour tag, characters are drawn in opaque white.
  EXPECT_EQ(glyphs.Draws[0].Color, 0xFFFFFFFFu);
  EXPECT_EQ(w->GetState(), msTyping);
  // The last character leaves the window typing; reaching the end of the text takes one more
  // interval before it goes idle.
  w->Update(0, 50);
  EXPECT_EQ(w->GetState(), msIdle);
  EXPECT_EQ(w->DirtyRect(), (std::array<int32_t, 4>{0, 0, 98, 64}));
}

// In a 40-pixel area each 32-pixel character gets a line of its own, and one click types both at x
// 0.
TEST_F(MessageLibTest, ACharacterWiderThanTheLineStillTakesAnEmptyLine) {
  auto w = test::MakeWindow(glyphs);
  w->SetTextAreaSize(40, 100);
  w->AddText(Sjis("あい"));
  w->Click(1);
  EXPECT_EQ(Pens(glyphs), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 32}}));
  EXPECT_EQ(w->GetState(), msIdle);
}

TEST_F(MessageLibTest, TheIntervalComesFromTheSpeedTheSettingsOrTheWindow) {
  // 20 differs from the window default of 50, so each case shows which source won.
  SystemSettings.MessageSpeed = 20;
  const struct {
    int32_t speed;
    bool configured;
    int32_t defaultInterval;
    int32_t want;
  } cases[] = {
      {-1, false, 50, 50}, {-1, true, 50, 20}, {7, true, 50, 7}, {0, true, 50, 0}, {-1, false, -1, 0},
  };
  // Worked cases: no speed and not configured gives the default 50; configured gives the settings'
  // 20; an explicit speed (7 or 0) wins over both; a default of -1 with nothing else gives 0.
  for (const auto& c : cases) {
    auto w = test::MakeWindow(glyphs);
    w->UsesConfiguredSpeed = c.configured;
    w->DefaultInterval = c.defaultInterval;
    w->SetTextSpeed(c.speed);
    w->Update(0, 1000);  // the speed tag takes effect when typing reaches it
    EXPECT_EQ(w->GetCharInterval(), c.want) << c.speed << " " << c.configured;
  }
}

// With interval 0, AddText draws its characters at once, with no Update in between.
TEST_F(MessageLibTest, SpeedZeroTypesEachAddedTextAtOnce) {
  auto w = test::MakeWindow(glyphs);
  w->SetTextSpeed(0);
  // The speed is a tag in the text, so this Update lets typing reach it before the characters are
  // added.
  w->Update(0, 1000);
  w->AddText(Sjis("あいう"));
  EXPECT_EQ(glyphs.Draws.size(), 3u);
  EXPECT_EQ(w->GetState(), msIdle);
}

TEST_F(MessageLibTest, AClickCompletesThePageAndTheNextPageStartsAfresh) {
  auto w = test::MakeWindow(glyphs, nullptr, &log);
  // A fade time is set so the check below shows that a completing click does not wait for it.
  w->SetFadeTime(1000);
  w->AddText(Sjis("あいうえお"));
  w->Update(0, 50);
  ASSERT_EQ(glyphs.Draws.size(), 1u);
  // Only click kind 1 is taken; kind 0 leaves typing where it was.
  w->Click(0);  // a kind the window does not take
  EXPECT_EQ(glyphs.Draws.size(), 1u);
  // The click draws the four remaining characters at once.
  w->Click(1);
  EXPECT_EQ(glyphs.Draws.size(), 5u);
  EXPECT_EQ(w->GetState(), msIdle);
  EXPECT_EQ(w->MessageState().FadeLevel, 1024) << "the text shows fully at once";

  // Idle, a click changes nothing; the script then pages on.
  w->Click(1);
  // Clicking an idle window draws nothing more.
  EXPECT_EQ(glyphs.Draws.size(), 5u);
  w->CommitToLog();
  w->ClearPage();
  // (5, 5) lay inside the first character's filled box, so the background colour there shows the
  // page was cleared.
  EXPECT_EQ(w->Canvas().ScanLine(5)[5], TMessageLib::kBackground);
  w->AddText(Sjis("か"));
  w->Update(0, 50);
  ASSERT_EQ(glyphs.Draws.size(), 6u);
  // The new page's first character is drawn at the origin again.
  EXPECT_EQ(Pens(glyphs, 5), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  // One commit gave one entry; the new page is not yet committed.
  EXPECT_EQ(log.Count(), 1);
}

TEST_F(MessageLibTest, AFullPageWaitsForAClickThenScrollsOn) {
  // This click time is what the counter must reach while the full page waits in auto mode.
  SystemSettings.AutoPlayClickTime = 700;
  auto w = test::MakeWindow(glyphs);
  w->SetAutoModeWait(true);
  w->AddText(Sjis("あいうえおかきく"));
  w->Update(0, 5000);
  // Eight characters, but a page holds six (three to a line, two lines), so typing stops at the
  // full page.
  EXPECT_EQ(glyphs.Draws.size(), 6u);
  EXPECT_EQ(w->GetState(), msWaitingFull);
  EXPECT_GE(AutoPlayWaitCounter, 700);
  w->Update(0, 5000);
  EXPECT_EQ(glyphs.Draws.size(), 6u) << "nothing more until a click";

  // The click scrolls one line up and goes on typing the rest.
  w->Click(1);
  EXPECT_EQ(w->GetState(), msTyping);
  // The second line moved up to the first.
  EXPECT_EQ(w->Canvas().ScanLine(5)[5], 0xFFFFFFFFu);
  // y 40 lies in the second line, now cleared; the first line holds what the second held.
  EXPECT_EQ(w->Canvas().ScanLine(40)[5], TMessageLib::kBackground);
  w->Update(0, 5000);
  // The last two characters go on the second line (y 32).
  EXPECT_EQ(Pens(glyphs, 6), (std::vector<std::pair<int32_t, int32_t>>{{0, 32}, {32, 32}}));
  EXPECT_EQ(w->GetState(), msIdle);
}

TEST_F(MessageLibTest, AutoPageAndRenderingAtOnceScrollWithoutWaiting) {
  // Either auto paging during Update or a click that types everything at once carries all eight
  // characters past the full page, with no wait.
  for (bool autoPage : {true, false}) {
    // The recorder is shared across both rounds, so it is emptied first.
    glyphs.Draws.clear();
    auto w = test::MakeWindow(glyphs);
    w->SetAutoPage(autoPage);
    w->AddText(Sjis("あいうえおかきく"));
    if (autoPage)
      w->Update(0, 5000);
    else
      w->Click(1);
    EXPECT_EQ(glyphs.Draws.size(), 8u) << autoPage;
    EXPECT_EQ(w->GetState(), msIdle) << autoPage;
  }
}

// Each setter and ApplyTagText writes a lower-case tag into the pending text; "\r\n" becomes [n].
// The tags act only on characters typed after them.
TEST_F(MessageLibTest, TagsSetTheFollowingCharactersAndAreWrittenLowerCase) {
  auto w = test::MakeWindow(glyphs);
  w->SetTextAreaSize(160, 100);
  w->SetTextColor(0x00FF00AA);
  w->SetCharSize(24, 24);
  w->SetFont(3);
  w->SetPitch(2, 4);
  // Written as [p,10,20]: the pen moves to 10, 20.
  w->ApplyTagText("P,10,20");
  w->AddText("a\r\nb");
  EXPECT_NE(w->PendingText().find("[c,$00ff00aa][s,24,24][f,3][pi,2,4][p,10,20]a[n]b"), std::string::npos)
      << w->PendingText();
  w->Click(1);
  ASSERT_EQ(glyphs.Draws.size(), 2u);
  EXPECT_EQ(glyphs.Draws[0].Color, 0x00FF00AAu);
  EXPECT_EQ(glyphs.Draws[0].Slot, 3);
  EXPECT_EQ(glyphs.Draws[0].Width, 24);
  // Second line: 20 (pen y) + 24 (character height) + 4 (line spacing from the pitch) = 48, back
  // at x 0.
  EXPECT_EQ(Pens(glyphs), (std::vector<std::pair<int32_t, int32_t>>{{10, 20}, {0, 48}}));

  // A bare tag goes back to the previous value; unknown and empty tags do
  // nothing.
  w->ApplyTagText("s");
  w->ApplyTagText("c");
  // The empty and unknown tags draw nothing, so "c" is the third draw.
  w->AddText("[][zz,1]c");
  w->Click(1);
  EXPECT_EQ(glyphs.Draws[2].Width, 32);
  EXPECT_EQ(glyphs.Draws[2].Color, 0xFFFFFFFFu);
}

// Wait adds a wait tag between "a" and "b" that typing must reach before it starts counting.
TEST_F(MessageLibTest, WaitTagsHoldTheTypingUnlessRenderingAtOnce) {
  auto w = test::MakeWindow(glyphs);
  w->AddText("a");
  w->Wait(300);
  w->AddText("b");
  w->Update(0, 50);
  EXPECT_EQ(glyphs.Draws.size(), 1u);
  // This interval is spent reaching the wait tag.
  w->Update(0, 50);  // the wait tag is reached
  w->Update(0, 299);
  EXPECT_EQ(glyphs.Draws.size(), 1u);
  // The ended wait does not draw "b" at once; "b" still needs a full interval.
  w->Update(0, 1);  // the wait is over
  EXPECT_EQ(glyphs.Draws.size(), 1u);
  w->Update(0, 50);
  EXPECT_EQ(glyphs.Draws.size(), 2u);

  // With RenderAtOnce set, Wait adds no tag, so the pending text is unchanged.
  w->RenderAtOnce = 1;
  const std::string pending = w->PendingText();
  w->Wait(100);
  EXPECT_EQ(w->PendingText(), pending);
}

TEST_F(MessageLibTest, TextFadesWithTheWindow) {
  auto w = test::MakeWindow(glyphs);
  // A full level of 1024 over 500 ms is 2048 a second, about 2 a millisecond.
  w->SetFadeTime(500);  // 2048 a second
  w->DisableNow();
  EXPECT_EQ(w->MessageState().FadeLevel, 0);
  w->Enable();
  // Enable takes one step up at once, to 2.
  EXPECT_EQ(w->MessageState().FadeLevel, 2);
  w->Update(0, 250);
  // 250 ms at 2048 a second adds 512: 2 + 512 = 514.
  EXPECT_EQ(w->MessageState().FadeLevel, 514);
  w->Update(0, 1000);
  // The level stops at 1024, however long the update.
  EXPECT_EQ(w->MessageState().FadeLevel, 1024);
  w->Disable();
  // Disable steps down at once, 1024 to 1022, then falls to 0 and stops there.
  EXPECT_EQ(w->MessageState().FadeLevel, 1022);
  w->Update(0, 1000);
  EXPECT_EQ(w->MessageState().FadeLevel, 0);
}

// The entry keeps the speaker name, plain text, voice volume and AGC value in effect when the page
// is committed.
TEST_F(MessageLibTest, EachPageReachesTheLogOnceUnlessItHoldsOnlyTags) {
  auto w = test::MakeWindow(glyphs, nullptr, &log);
  w->SetSpeakerName("Alice");
  w->SetVoiceVolume(200);
  w->SetVoiceAgc(3);
  w->AddText(Sjis("こんにちは"));
  w->Click(1);
  w->CommitToLog();
  // A second commit of the same page adds no entry.
  w->CommitToLog();
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.GetName(0), "Alice");
  EXPECT_EQ(log.GetPlainText(0), Sjis("こんにちは"));
  EXPECT_EQ(log.GetVolume(0), 200);
  EXPECT_EQ(log.GetAgc(0), 3);

  w->ClearPage();  // the page's settings are tags, not text
  w->SetTextColor(0xFF00FF00);
  // The click types only the colour tag; a page of tags alone gives no log text, so the commit
  // adds nothing.
  w->Click(1);
  w->CommitToLog();
  EXPECT_EQ(log.Count(), 1);
  EXPECT_FALSE(w->HasLogText());
}

TEST_F(MessageLibTest, TheObjectsStateAnswersFromTheWindowAndItsClicksAdvance) {
  // The message object builds its own window, reached through Message(); the recording font and
  // area are set on that window.
  TKivObjectServices services;
  services.LogData = &log;
  auto object = TKivObjectDataMessage::Make("msg1", services);
  auto* message = static_cast<TKivObjectDataMessage*>(object.get());
  TMessageLib* w = message->Message();
  w->SetGlyphs(&glyphs);
  w->SetTextAreaSize(160, 64);
  w->EnableNow();
  // The setting is changed after the object is made, yet the interval answers 10.
  SystemSettings.MessageSpeed = 10;
  EXPECT_EQ(w->GetCharInterval(), 10);
  w->AddText(Sjis("あいう"));
  EXPECT_EQ(w->GetState(), msTyping);
  // One 10 ms update types one character.
  object->Update(0, 10);
  EXPECT_EQ(glyphs.Draws.size(), 1u);
  // Click reports false yet still completes the page, typing the other two characters.
  EXPECT_FALSE(object->Click(1, 0, 0)) << "a message window is never a click's result";
  EXPECT_EQ(glyphs.Draws.size(), 3u);
  object->Update(0, 10);
  EXPECT_EQ(w->GetState(), msIdle);
  w->CommitToLog();
  EXPECT_EQ(log.Count(), 1);
}

// A new window is in the state a reset gives one that was moved, shown,
// given settings by tags and typed into (the fade time is the window's own
// setting and a reset keeps it): what it saves, and how it types a
// text afterwards.
TEST_F(MessageLibTest, ANewWindowIsInTheStateAResetGives) {
  // The reset window is moved, sized, masked, shown and typed into with size, colour and pitch
  // tags before Reset; ExpectSameWindowState then compares save bytes, state, visibility and a
  // fresh typing run.
  TMessageLib fresh(nullptr), reset(nullptr);
  reset.SetTextAreaSize(40, 20);
  reset.MoveTo(30, 40, 5, 50, 50, 0, 0);
  reset.SetInputMask(3);
  reset.EnableNow();
  reset.AddText("[s,12,12][c,$00ff0000][pi,4,4]old");
  reset.Update(0, 100);
  reset.Reset();
  test::ExpectSameWindowState(fresh, reset);
}

// Clearing the page writes the window's settings again as the tags its
// setters give, in their order: the text a save keeps and the log shows.
TEST_F(MessageLibTest, AClearedPageStartsWithTheTagsOfTheWindowsSettings) {
  // Each direction is checked on its own, since the pen start after ClearPage differs between
  // them.
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical);
    TMessageLib window(nullptr);
    window.SetTextAreaSize(120, 90);
    window.SetVertical(vertical);
    window.SetLineStart(5);
    // FlushText types these tags so they become the window's settings; ClearPage then writes them
    // back into the new page.
    window.AddText("[s,20,22][pi,3,-4][c,$00FF0000][f,2][rf,3][rc,$0000ff00][rpi,1,2][rs,9,10][rp,4,-6][spd,7]");
    window.FlushText();
    window.ClearPage();

    TMessageLib setters(nullptr);
    // Only text added after this point is compared, so whatever a new window's log text starts
    // with is left out.
    const size_t before = setters.LogText().size();
    // The pen position must match where ClearPage puts it: down, the first column at 120 - 22 + 4
    // = 102 for character height 22 and line spacing -4, at line start 5; across, x at line start
    // 5 and y 0.
    if (vertical)
      setters.SetPenPosition(120 - 22 + 4, 5);
    else
      setters.SetPenPosition(5, 0);
    // The setters run in the order ClearPage writes its tags, since the texts are compared whole.
    setters.SetTextSpeed(7);
    setters.SetFont(2);
    setters.SetTextColor(0x00FF0000);
    setters.SetPitch(3, -4);
    setters.SetCharSize(20, 22);
    setters.SetRubyFont(3);
    setters.SetRubyColor(0x0000FF00);
    setters.SetRubyPitch(1, 2);
    setters.SetRubySize(9, 10);
    setters.SetRubyOffset(4, -6);
    EXPECT_EQ(window.LogText(), setters.LogText().substr(before));
  }
}

// Multi-byte fields are little-endian: 0x01020304 is stored as 4, 3, 2, 1. Strings are stored as a
// length byte then the bytes, such as 5 then "Alice" at 118, 9 for "voice.ogg" and 3 for "nsw".
TEST(MessageRecordTest, FieldsLieAtTheirOffsets) {
  TMessageState s;
  s.State = 2;
  s.Vertical = 1;
  s.FontSlot = 0x01020304;
  s.Area = {10, 20, 30, 40};
  s.PendingPos = 0x0A0B0C0D;
  s.Color = 0xFFEEDDCC;
  s.WaitRemaining = 77;
  s.SpeakerName = "Alice";
  s.VoiceFile = "voice.ogg";
  s.FadeRate = 2048;
  s.HangIndentSet = "nsw";
  s.TextSpeed = -1;
  s.AutoPage = 1;
  s.HasBreakSets = 1;
  // Filling with 0xAA makes the zero checks show that the encoder writes padding itself.
  std::vector<uint8_t> r(message_record::kSize, 0xAA);
  EncodeMessageState(s, r);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 1);
  EXPECT_EQ((std::vector<uint8_t>{r[2], r[3], r[4], r[5]}), (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(r[10], 10);
  EXPECT_EQ(r[22], 40);
  EXPECT_EQ((std::vector<uint8_t>{r[66], r[67], r[68], r[69]}),
            (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A}));
  EXPECT_EQ((std::vector<uint8_t>{r[70], r[71], r[72], r[73]}),
            (std::vector<uint8_t>{0xCC, 0xDD, 0xEE, 0xFF}));
  EXPECT_EQ(r[114], 77);
  EXPECT_EQ(r[118], 5);
  EXPECT_EQ(std::string(r.begin() + 119, r.begin() + 124), "Alice");
  EXPECT_EQ(r[124], 0);
  EXPECT_EQ(r[246], 9);
  EXPECT_EQ(r[398], 0x00);
  // FadeRate 2048 is 0x800, so its low bytes are 0x00 then 0x08.
  EXPECT_EQ(r[399], 0x08);
  EXPECT_EQ(r[406], 3);
  // TextSpeed -1 is stored as all ones.
  EXPECT_EQ((std::vector<uint8_t>{r[534], r[535], r[536], r[537]}),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(r[538], 1);
  EXPECT_EQ(r[541], 1);
  EXPECT_EQ(r[542], 0);
  EXPECT_EQ(r[667], 0);
  TMessageState back;
  // Decoding the encoded bytes must give back every field set above.
  DecodeMessageState(r, back);
  EXPECT_EQ(back, s);
}

// Saves A and loads the bytes into a new window on the given font, both
// through the image widget's operations, as an owner holding any widget
// calls them.
std::unique_ptr<TMessageLib> SaveAndLoad(TMessageLib& A, test::TRecordingGlyphs& Glyphs,
                                         int64_t* Left = nullptr) {
  TMemoryStream stream;
  // The casts call the save and load through the image widget's interface, as an owner holding any
  // widget would.
  static_cast<TImageLib&>(A).SaveToStream(&stream);
  stream.Rewind();
  auto b = std::make_unique<TMessageLib>();
  b->SetGlyphs(&Glyphs);
  static_cast<TImageLib&>(*b).LoadFromStream(&stream);
  // Left receives the bytes the load did not read; a complete load leaves none.
  if (Left) *Left = stream.Remaining();
  return b;
}

TEST_F(MessageLibTest, ASaveTakenWhileTypingLoadsTheSamePageAndPendingText) {
  // One save is taken mid-typing and one at a full page waiting for a click.
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "waiting at a full page" : "typing");
    auto a = test::MakeWindow(glyphs);
    a->SetSpeakerName("Bob");
    a->SetCharSize(30, 30);
    a->AddText(Sjis("あいうえおかきくけこ"));
    // 260 ms leaves the text partly typed; 5000 ms reaches the full page.
    a->Update(0, full ? 5000 : 260);
    ASSERT_EQ(a->GetState(), full ? msWaitingFull : msTyping);
    test::TRecordingGlyphs other;
    int64_t left = -1;
    auto b = SaveAndLoad(*a, other, &left);
    // The load reads exactly the bytes the save wrote.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(b->GetState(), a->GetState());
    EXPECT_EQ(b->PendingText(), a->PendingText());
    EXPECT_EQ(b->LogText(), a->LogText());
    EXPECT_EQ(b->MessageState().PendingPos, a->MessageState().PendingPos);
    EXPECT_EQ(b->MessageState().SpeakerName, "Bob");
    EXPECT_EQ(b->MessageState().CharSize, a->MessageState().CharSize);
    EXPECT_TRUE(SameCanvas(a->Canvas(), b->Canvas()));
    EXPECT_TRUE(b->IsEnabled());
    // Both go on alike.
    a->Click(1);
    b->Click(1);
    a->Update(0, 5000);
    b->Update(0, 5000);
    a->Click(1);
    b->Click(1);
    EXPECT_TRUE(SameCanvas(a->Canvas(), b->Canvas()));
    EXPECT_EQ(b->GetState(), a->GetState());
  }
}

// A text longer than a save can hold is not cut: the save is refused.
TEST_F(MessageLibTest, TextsTooLongForASaveRefuseTheSave) {
  // 32767 two-byte characters give 65534 bytes of text, 32768 give 65536; the limit is 65535
  // bytes.
  for (const size_t characters : {size_t(32767), size_t(32768)}) {
    auto a = test::MakeWindow(glyphs);
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += Sjis("あ");
    a->AddText(text);  // not typed: no frame has passed
    TMemoryStream stream;
    // Sizes are read back because the pending and log text may hold tags as well as characters.
    const bool fits = a->PendingText().size() <= 65535 && a->LogText().size() <= 65535;
    EXPECT_EQ(static_cast<TImageLib&>(*a).SaveToStream(&stream), fits) << characters;
    if (!fits) continue;
    stream.Rewind();
    auto b = std::make_unique<TMessageLib>();
    b->SetGlyphs(&glyphs);
    static_cast<TImageLib&>(*b).LoadFromStream(&stream);
    EXPECT_EQ(stream.Remaining(), 0);
    EXPECT_EQ(b->PendingText(), a->PendingText());
    EXPECT_EQ(b->LogText(), a->LogText());
  }
}

// The page after one whose last line held large characters is laid out as
// the same page in a new window (its first line's height is its own), and
// a save of it loads with the same pixels.
TEST_F(MessageLibTest, APageTakesNoLineHeightFromThePageBefore) {
  auto a = test::MakeWindow(glyphs);
  auto fresh = test::MakeWindow(glyphs);
  for (auto* w : {a.get(), fresh.get()}) w->SetTextAreaSize(320, 200);
  // The default size, read here, closes the large run, so the page after ClearPage uses the same
  // size as the fresh window.
  const std::array<int32_t, 2> size = a->MessageState().CharSize;
  a->AddText("[s,40,40]AB[s," + std::to_string(size[0]) + "," + std::to_string(size[1]) + "]");
  // The line holding the 40-pixel AB is typed in full, so its height is known before the page is
  // cleared.
  a->Update(0, 5000);
  a->ClearPage();
  for (auto* w : {a.get(), fresh.get()}) {
    w->AddText("ab[n]cd");
    w->Update(0, 5000);
  }
  ASSERT_EQ(a->MessageState().CharSize, fresh->MessageState().CharSize);
  // Equal PenY shows the new page's first line took none of the old 40-pixel height.
  EXPECT_EQ(a->MessageState().PenY, fresh->MessageState().PenY);
  EXPECT_TRUE(SameCanvas(a->Canvas(), fresh->Canvas()));

  test::TRecordingGlyphs other;
  // The loaded window must restore the same pen and pixels as the window it was saved from.
  auto b = SaveAndLoad(*a, other);
  EXPECT_EQ(b->MessageState().PenY, a->MessageState().PenY);
  EXPECT_TRUE(SameCanvas(a->Canvas(), b->Canvas()));
}

// A window whose area changes mid-page shows what a window made with that
// area shows: a canvas of the new size (within the side limit) all in the
// background colour, and the next text drawn at the same places.
TEST_F(MessageLibTest, ANewTextAreaGivesThePictureOfAWindowMadeWithIt) {
  struct TCase {
    std::array<int32_t, 4> area;
    int32_t limit, width, height;
    bool typed;  // whether "ab" fits the area
  };
  // The area is left, top, right, bottom. Each side is the difference's size, raised to at least 4
  // and cut to the limit: 300 - 20 = 280 and 90 - 10 = 80. Both last cases give 4 x 4 canvases,
  // yet only the huge area lets "ab" be drawn, so typing goes by the area and not the canvas.
  const TCase cases[] = {
      {{0, 0, 320, 200}, kMessageCanvasSideCap, 320, 200, true},  // larger
      {{10, 5, 90, 45}, kMessageCanvasSideCap, 80, 40, true},     // smaller
      {{300, 90, 20, 10}, kMessageCanvasSideCap, 280, 80, true},  // right of left, below bottom
      {{0, 0, 1, 2}, kMessageCanvasSideCap, 4, 4, false},         // at least 4 a side
      {{0, 0, 900, 50}, 64, 64, 50, true},                        // at most the limit
      {{INT32_MIN, 0, INT32_MAX, 9000}, 2, 4, 4, true},           // a limit below 4 counts as 4
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // The limit is set per case; TearDown restores the cap.
    MessageCanvasSideLimit = c.limit;
    auto a = test::MakeWindow(glyphs);
    a->AddText(Sjis("あいうえ"));
    // Two characters in, the page is mid-typing when the area changes.
    a->Update(0, 100);
    ASSERT_EQ(a->GetState(), msTyping);
    a->SetTextArea(c.area[0], c.area[1], c.area[2], c.area[3]);
    test::TRecordingGlyphs other;
    auto fresh = test::MakeWindow(other);
    fresh->SetTextArea(c.area[0], c.area[1], c.area[2], c.area[3]);
    ASSERT_EQ(a->Canvas().Width(), c.width);
    ASSERT_EQ(a->Canvas().Height(), c.height);
    // The bottom-right pixel shows the whole resized canvas is background, not just the old part.
    EXPECT_EQ(a->Canvas().ScanLine(c.height - 1)[c.width - 1], TMessageLib::kBackground);
    EXPECT_TRUE(SameCanvas(a->Canvas(), fresh->Canvas()));
    // Counts are taken now so only the draws of "ab" are compared.
    const size_t drawn = glyphs.Draws.size(), drawnFresh = other.Draws.size();
    for (auto* w : {a.get(), fresh.get()}) {
      w->AddText("ab");
      w->Update(0, 5000);
    }
    EXPECT_EQ(Pens(glyphs, drawn), Pens(other, drawnFresh));
    EXPECT_EQ(glyphs.Draws.size() > drawn, c.typed);
    EXPECT_TRUE(SameCanvas(a->Canvas(), fresh->Canvas()));
  }
}

// Time left in the frame when a wait starts does not type characters in a
// burst once the wait is over.
TEST_F(MessageLibTest, AWaitStartsTheTypingClockAfresh) {
  auto w = test::MakeWindow(glyphs);
  w->AddText("a");
  w->Wait(100);
  w->AddText("bcd");
  // Time left in this frame after the wait tag is dropped: the 100 ms wait runs only in the next
  // update, not out of the remaining 390 ms.
  w->Update(0, 490);  // "a" at 50 ms, the wait tag at 100 ms
  EXPECT_EQ(glyphs.Draws.size(), 1u);
  w->Update(0, 100);  // the wait runs out
  // After the wait, 10 ms is not a full interval; 10 + 40 = 50 then draws "b".
  w->Update(0, 10);
  EXPECT_EQ(glyphs.Draws.size(), 1u);
  w->Update(0, 40);
  EXPECT_EQ(glyphs.Draws.size(), 2u);
}

TEST_F(MessageLibTest, ADamagedSaveLeavesAUsableWindow) {
  auto a = test::MakeWindow(glyphs);
  a->AddText(Sjis("あいう"));
  TMemoryStream stream;
  a->SaveToStream(&stream);
  // The whole save is copied so each cut below can be loaded as a prefix of it.
  const std::string bytes(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
  // Each cut ends the stream at a different point: early, further in, and 3 bytes short.
  for (size_t cut : {size_t(100), bytes.size() - 700, bytes.size() - 3}) {
    TMemoryStream part;
    part.Write(bytes.data(), cut);
    part.Rewind();
    TMessageLib b;
    b.SetGlyphs(&glyphs);
    b.LoadFromStream(&part);
    // After the failed load, the window is given an area and typed into; it must still reach idle.
    b.SetTextAreaSize(100, 40);
    b.AddText("x");
    b.Click(1);
    EXPECT_EQ(b.GetState(), msIdle) << cut;
  }
}

// The voice on a sound front over a device rendered by hand.
class MessageVoiceTest : public MessageLibTest {
 protected:
  // Loaded into the memory files in SetUp, under this name.
  static constexpr const char* kVoice = "tone660_44k_mono.ogg";
  void SetUp() override {
    MessageLibTest::SetUp();
    std::string error;
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
    ASSERT_TRUE(ddsd.Initialize());
    files.Add(kVoice, test::ReadOggFixture(kVoice));
    front = std::make_unique<TSound>(&ddsd, 16384);
    // Every actor list is emptied so only the two names set below can match.
    for (auto& list : SystemSettings.ActorNames) list.clear();
    SystemSettings.ActorNames[2] = {"Alice"};
    SystemSettings.ActorNames[5] = {"*"};
    // Every actor is at 255 except actor 2 (Alice) at 200, none muted, skipping off.
    SystemSettings.ActorVolume.fill(255);
    SystemSettings.ActorVolume[2] = 200;
    SystemSettings.ActorMute.fill(0);
    SystemSettings.SkipActive = false;
  }
  void TearDown() override {
    // The sound front is released before the decoder library is freed, the reverse of SetUp's
    // order.
    front.reset();
    FreeVorbisDll();
    MessageLibTest::TearDown();
  }
  TSSound& Streams() { return *front->Streams(); }

  test::TManualSound ddsd;
  test::TMemoryDataFiles files;
  std::unique_ptr<TSound> front;
};

TEST_F(MessageVoiceTest, TheVoiceStartsWithItsTextAndFadesWithThePage) {
  auto w = test::MakeWindow(glyphs, front.get(), &log);
  // The window holds its own stream channel, read from its state.
  const int32_t channel = w->State().StreamChannel;
  ASSERT_GE(channel, 0);
  // Another group's voice on another channel.
  ASSERT_TRUE(Streams().Open(3, kVoice, kSoundTypeVoice, true, 5));
  Streams().Play(3, false);

  // The lower-case name still matches "Alice" in actor list 2: the stream gets value 2 and that
  // actor's volume of 200, not the window's 255.
  w->SetSpeakerName("alice");
  w->SetVoiceVolume(255);
  EXPECT_TRUE(w->SetVoice(kVoice, true));
  EXPECT_EQ(Streams().GetState(channel), kChannelPlaying);
  EXPECT_EQ(Streams().Record(channel).Type, kSoundTypeVoice);
  EXPECT_EQ(Streams().Record(channel).Value, 2);
  EXPECT_EQ(Streams().GetVolume(channel), 200);
  const std::string voice = w->MessageState().VoiceFile;
  EXPECT_FALSE(voice.empty());

  w->AddText(Sjis("もしもし"));
  w->Click(1);
  w->CommitToLog();
  ASSERT_EQ(log.Count(), 1);
  // The log keeps the voice and the name as the window was given them.
  EXPECT_EQ(log.GetVoice(0), voice);
  EXPECT_EQ(log.GetName(0), "alice");

  w->ClearPage();
  // ClearPage fades only the window's own channel to 0 over 500 ms.
  EXPECT_EQ(Streams().Record(channel).Volume, 0);
  EXPECT_EQ(Streams().Record(channel).FadeMs, 500);
  EXPECT_EQ(Streams().Record(3).Volume, 255) << "another group's voice goes on";
  EXPECT_TRUE(w->MessageState().VoiceFile.empty());
}

// Each refusal returns false: a muted actor, skipping, a call whose second argument is false, and
// a file that cannot be opened.
TEST_F(MessageVoiceTest, MutedSkippedUnresolvedOrUnwantedVoicesDoNotPlay) {
  auto w = test::MakeWindow(glyphs, front.get(), &log);
  const int32_t channel = w->State().StreamChannel;
  w->SetSpeakerName("Alice");
  SystemSettings.ActorMute[2] = 1;
  EXPECT_FALSE(w->SetVoice(kVoice, true));
  EXPECT_NE(Streams().GetState(channel), kChannelPlaying);
  SystemSettings.ActorMute[2] = 0;
  SystemSettings.SkipActive = true;
  EXPECT_FALSE(w->SetVoice(kVoice, true));
  SystemSettings.SkipActive = false;
  EXPECT_FALSE(w->SetVoice(kVoice, false));
  EXPECT_NE(Streams().GetState(channel), kChannelPlaying);
  EXPECT_FALSE(w->SetVoice("missing.ogg", true));
  // A voice that failed to play is still kept as the page's voice file.
  EXPECT_EQ(w->MessageState().VoiceFile, "missing.ogg");
  // An empty name succeeds and clears the voice file.
  EXPECT_TRUE(w->SetVoice("", true));
  EXPECT_TRUE(w->MessageState().VoiceFile.empty());
}

// Saving and loading while the voice is set keeps the voice file for the page's log entry.
TEST_F(MessageVoiceTest, ALoadedWindowKeepsItsVoiceForTheLog) {
  auto a = test::MakeWindow(glyphs, front.get(), &log);
  a->SetSpeakerName("Alice");
  ASSERT_TRUE(a->SetVoice(kVoice, true));
  a->AddText(Sjis("あい"));
  test::TRecordingGlyphs other;
  auto b = SaveAndLoad(*a, other);
  EXPECT_EQ(b->MessageState().VoiceFile, a->MessageState().VoiceFile);
}

}  // namespace
}  // namespace kiv
