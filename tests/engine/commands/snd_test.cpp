// The "snd" and "dsnd" objects' commands on the channels of a real sound
// front over a device rendered by hand, with tone files served from memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/ScriptThreadFixture.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/SystemConfigLib.h"
#include "objects/types/KivObjectDataSound.h"
#include "platform/clock.h"
#include "screens/KivConfigLib.h"
#include "sound/OggWuvorbisLib.h"
#include "sound/ddsd7.h"
#include "sound/support/OggPages.h"
#include "sound/support/SoundChannelFixtures.h"
#include "sound/support/ToneMeter.h"
#include "sound/uSoundLib.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

// Both files are served from memory in SetUp; the tone is stereo and the voice mono, which the
// static channel test uses.
constexpr const char* kTone = "tone440_44k_stereo.ogg";
constexpr const char* kVoice = "tone660_44k_mono.ogg";

class SoundCommandsTest : public test::TScriptThreadTest {
 protected:
  // The Vorbis library is loaded before the sound front exists and the fake device is initialised
  // before the front is built over it; errors from loading the script are discarded so each test
  // starts with none.
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
    ASSERT_TRUE(ddsd.Initialize());
    for (const char* name : {kTone, kVoice}) files.Add(name, test::ReadOggFixture(name));
    front = std::make_unique<TSound>(&ddsd, 16384);
    Load("replace.s");
    TakeErrors();
  }
  // The front is destroyed first, while the Vorbis library is still loaded, then the library is
  // freed.
  void TearDown() override {
    front.reset();
    FreeVorbisDll();
    TScriptThreadTest::TearDown();
  }

  // Plays on for Ms milliseconds in steps of the notification thread's
  // 10 ms; the RMS of the left channel heard in the last 100 ms.
  double Play(int ms) {
    // Each step advances the clock 10 ms, renders 441 frames (10 ms at 44.1 kHz) and polls the
    // stream's notification half so the buffer is refilled. For 400 ms: 40 steps give 17640 stereo
    // frames, 35280 samples.
    std::vector<int16_t> heard;
    for (int t = 0; t < ms; t += 10) {
      clock.Advance(10);
      const auto out = ddsd.Render(441);
      heard.insert(heard.end(), out.begin(), out.end());
      Streams().StreamWave()->NotifyThread()->PollHalf();
    }
    // The last 2 * 4410 interleaved samples are 4410 frames, 100 ms; channel 0 of stride 2 is the
    // left one. ms must be at least 100 or the pointer falls before the data.
    return test::Rms(test::ChannelOf(heard.data() + heard.size() - 2 * 4410, 4410, 2, 0));
  }
  TSSound& Streams() { return *front->Streams(); }
  TDSound& Statics() { return *front->Statics(); }

  // useClock is declared after clock, so it is built after it and torn down before it.
  platform::TTestClock clock;
  platform::TClockOverride useClock{clock};
  test::TManualSound ddsd;
  test::TMemoryDataFiles files;
  std::unique_ptr<TSound> front;
};

TEST_F(SoundCommandsTest, StreamCommandsAndQueriesOnTheObjectsChannel) {
  // The channel number follows the comma, and a space before it is accepted.
  TKivObjectDataSound bgm("bgm, 3", &Streams());
  // A null wantStr marks a plain command; for queries, "gp" answers a state number with its name,
  // and "?p" answers 0 stopped, 1 played once, 2 looping.
  struct {
    const char* statement;
    int32_t wantInt;      // ResultInt[0] after a query
    const char* wantStr;  // ResultStr[0] after a query; null for a command
  } steps[] = {
      {"gf", 0, ""},         {"l,\"tone440_44k_stereo.ogg\"", 0, nullptr},
      {"gf", 1, kTone},      {"?l", 0, kTone},
      {"gp", 1, "Stop"},     {"?p", 0, ""},
      {"p,1", 0, nullptr},   {"gp", 3, "LoopPlay"},
      {"?p", 2, ""},         {"s,1", 0, nullptr},
      {"gp", 1, "Stop"},     {"p,0", 0, nullptr},
      {"?p", 1, ""},         {"v,100,0", 0, nullptr},
      {"?v", 100, ""},       {"gv", 100, ""},
      {"t,5", 0, nullptr},   {"?t", 5, ""},
      {"vtn,6", 0, nullptr}, {"?vtn", 6, ""},
      {"tt", 2000, ""},      {"?tt", 2000, ""},
      {"gt", 2000, ""},      {"s,0", 0, nullptr},
      {"?nt", 0, ""},        {"i", 0, nullptr},
      {"gp", 0, "NoFile"},   {"?l", 0, ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.statement);
    // ASSERT ends the loop at the first statement not taken, since later steps rely on earlier
    // ones.
    ASSERT_TRUE(Command(bgm, s.statement).Taken);
    if (s.wantStr) {  // a query
      EXPECT_EQ(Int("ResultInt"), s.wantInt);
      EXPECT_EQ(Str("ResultStr"), s.wantStr);
    }
  }
  EXPECT_EQ(Streams().GetState(0), kChannelNoFile);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(SoundCommandsTest, APauseKeepsThePositionAndAStopRewinds) {
  // A pause ("s,1") keeps the sought position within 30 ms of 700; a stop ("s,0") rewinds to 0.
  TKivObjectDataSound bgm("bgm,1", &Streams());
  ASSERT_TRUE(Command(bgm, "l,\"tone440_44k_stereo.ogg\"").Taken);
  ASSERT_TRUE(Command(bgm, "sk,700").Taken);
  ASSERT_TRUE(Command(bgm, "s,1").Taken);
  ASSERT_TRUE(Command(bgm, "?sk").Taken);
  EXPECT_NEAR(Int("ResultInt"), 700, 30);
  ASSERT_TRUE(Command(bgm, "s,0").Taken);
  ASSERT_TRUE(Command(bgm, "?sk").Taken);
  EXPECT_EQ(Int("ResultInt"), 0);
}

TEST_F(SoundCommandsTest, AgcWithALevelOnlyTakesTheStandardCurve) {
  TKivObjectDataSound bgm("bgm,2", &Streams());
  ASSERT_TRUE(Command(bgm, "l,\"tone440_44k_stereo.ogg\"").Taken);
  // A single level fills the other three values from the standard curve: 200 gives 200, 255, 50,
  // 7; four values are stored as given.
  const struct {
    const char* statement;
    std::vector<int32_t> want;
  } cases[] = {
      {"agc,200", {200, 255, 50, 7}},
      {"agc,10,20,30,40", {10, 20, 30, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_TRUE(Command(bgm, c.statement).Taken);
    ASSERT_TRUE(Command(bgm, "?agc").Taken);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Int("ResultInt", i), c.want[size_t(i)]) << i;
  }
}

TEST_F(SoundCommandsTest, GpKeepsTheOtherResultsAndQueriesClearThem) {
  // "gp" writes only the first results, leaving ResultInt[1] at 42; "?p" clears all results before
  // answering.
  TKivObjectDataSound bgm("bgm", &Streams());
  thread->Results().SetIntVariable("ResultInt", 1, 42);
  ASSERT_TRUE(Command(bgm, "gp").Taken);
  EXPECT_EQ(Int("ResultInt", 1), 42);
  ASSERT_TRUE(Command(bgm, "?p").Taken);
  EXPECT_EQ(Int("ResultInt", 1), 0);
}

TEST_F(SoundCommandsTest, ANameWithoutAChannelDrivesChannelZero) {
  // Without a channel, both the stream object and the static object use channel 0.
  TKivObjectDataSound bgm("bgm", &Streams());
  TKivObjectDataDirectSound se("se", &Statics());
  ASSERT_TRUE(Command(bgm, "l,\"tone440_44k_stereo.ogg\"").Taken);
  ASSERT_TRUE(Command(se, "l,\"tone660_44k_mono.ogg\"").Taken);
  EXPECT_EQ(Streams().GetFileName(0), kTone);
  EXPECT_EQ(Statics().Record(0).FileName, kVoice);
}

TEST_F(SoundCommandsTest, ChannelsOutsideTheRangeAreIgnored) {
  // Channels 16 and -1 are outside the stream range: every command is taken yet changes nothing,
  // and the queries answer volume 255 and 0 for the rest.
  for (const char* name : {"bgm,16", "bgm,-1"}) {
    SCOPED_TRACE(name);
    TKivObjectDataSound bgm(name, &Streams());
    for (const char* statement : {"p,1", "v,10,0", "t,4", "sk,100", "agc,9", "eq,1,2,3,4,5", "i", "s,0"})
      ASSERT_TRUE(Command(bgm, statement).Taken);
    const struct {
      const char* query;
      int32_t want;
    } queries[] = {{"?v", 255}, {"gv", 255}, {"?p", 0}, {"?t", 0}, {"?tt", 0}, {"?nt", 0}, {"?agc", 0}};
    for (const auto& q : queries) {
      ASSERT_TRUE(Command(bgm, q.query).Taken);
      EXPECT_EQ(Int("ResultInt"), q.want) << q.query;
    }
  }
  // No stream channel was loaded by any of those commands.
  for (int32_t c = 0; c < Streams().ChannelCount(); ++c) EXPECT_EQ(Streams().GetState(c), kChannelNoFile);
  // Static channel 15 is treated the same way: "v,10" is ignored and "?v" still answers 255.
  TKivObjectDataDirectSound se("se,15", &Statics());
  for (const char* statement : {"p,1", "v,10", "mv,10", "t,4", "s", "i"})
    ASSERT_TRUE(Command(se, statement).Taken);
  ASSERT_TRUE(Command(se, "?v").Taken);
  EXPECT_EQ(Int("ResultInt"), 255);
}

TEST_F(SoundCommandsTest, SwapClampsBothNumbersAndIgnoresTheObjectsChannel) {
  // -5 is clamped to 0 and 99 to 15, so channels 0 and 15 swap and the tone loaded on 0 moves to
  // 15; the object's channel 4 plays no part.
  TKivObjectDataSound bgm("bgm,4", &Streams());
  TKivObjectDataSound first("bgm,0", &Streams());
  ASSERT_TRUE(Command(first, "l,\"tone440_44k_stereo.ogg\"").Taken);
  ASSERT_TRUE(Command(bgm, "sw,-5,99").Taken);
  EXPECT_EQ(Streams().GetFileName(15), kTone);
  EXPECT_EQ(Streams().GetFileName(0), "");
}

TEST_F(SoundCommandsTest, AFailedLoadIsLoggedWithTheResolvedName) {
  TKivObjectDataSound bgm("bgm,0", &Streams());
  TKivObjectDataDirectSound se("se,0", &Statics());
  // 4000 bytes of 'x' are found by the resolver but do not decode, so the failure carries the
  // resolved name.
  files.Add("broken.ogg", std::vector<uint8_t>(4000, 'x'));
  const struct {
    TKivObjectDataCustom* object;
    const char* file;
    std::string want;
  } cases[] = {
      {&bgm, "broken.ogg", std::string(command_texts::kStreamLoadFailed) + "broken.ogg"},
      {&se, "broken.ogg", std::string(command_texts::kStaticLoadFailed) + "broken.ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    ASSERT_TRUE(Command(*c.object, std::string("l,\"") + c.file + "\"").Taken);
    const auto errors = TakeErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), c.want);
  }
  // A file the resolver does not find: its warning, then the failure with
  // an empty name; the channel is emptied.
  ASSERT_TRUE(Command(bgm, "l,\"tone440_44k_stereo.ogg\"").Taken);
  // The missing file logs two errors, the resolver's warning and then the failure text with no
  // name, and the tone loaded before is dropped.
  ASSERT_TRUE(Command(bgm, "l,\"missing.ogg\"").Taken);
  const auto errors = TakeErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors.back(), command_texts::kStreamLoadFailed);
  EXPECT_EQ(Streams().GetState(0), kChannelNoFile);
}

TEST_F(SoundCommandsTest, StaticCommandsAndQueries) {
  // On a static channel "mv" and "v" both set the volume that "?v" and "gv" read, and "?vtn"
  // answers the same 7 as "?t"; "s" needs no argument.
  TKivObjectDataDirectSound se("se,2", &Statics());
  struct {
    const char* statement;
    int32_t wantInt;
    const char* wantStr;
  } steps[] = {
      {"l,\"tone660_44k_mono.ogg\"", 0, nullptr},
      {"gf", 0, kVoice},
      {"?l", 0, kVoice},
      {"gp", 1, "Stop"},
      {"mv,90", 0, nullptr},
      {"?v", 90, ""},
      {"v,80", 0, nullptr},
      {"gv", 80, ""},
      {"t,7", 0, nullptr},
      {"?t", 7, ""},
      {"?vtn", 7, ""},
      {"p,1", 0, nullptr},
      {"?p", 2, ""},
      {"gp", 3, "LoopPlay"},
      {"s", 0, nullptr},
      {"?p", 0, ""},
      {"i", 0, nullptr},
      {"gp", 0, "NoFile"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.statement);
    ASSERT_TRUE(Command(se, s.statement).Taken);
    if (s.wantStr) {  // a query
      EXPECT_EQ(Int("ResultInt"), s.wantInt);
      EXPECT_EQ(Str("ResultStr"), s.wantStr);
    }
  }
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(SoundCommandsTest, UnknownWordsAreNotTaken) {
  // "sk" and "agc" are stream words, so the static object does not take them.
  TKivObjectDataSound bgm("bgm", &Streams());
  TKivObjectDataDirectSound se("se", &Statics());
  EXPECT_FALSE(Command(bgm, "zz").Taken);
  EXPECT_FALSE(Command(se, "sk,1").Taken);
  EXPECT_FALSE(Command(se, "agc,1").Taken);
}

TEST_F(SoundCommandsTest, TypeVolumesAndMutesFromTheSettingsReachTheMixer) {
  TKivObjectDataSound bgm("bgm,0", &Streams());
  ASSERT_TRUE(Command(bgm, "l,\"tone440_44k_stereo.ogg\"").Taken);
  ASSERT_TRUE(Command(bgm, "p,1").Taken);
  // The unscaled level must be clearly audible for the ratio below to mean anything.
  const double full = Play(400);
  ASSERT_GT(full, 1000);
  TKivConfig config;
  config.Sound = front.get();
  InitSystemSettings();
  // BGMVolume 255 with MulBGMVolume 128 is expected to scale the heard level to full * 127 / 255,
  // about half, within 5%; a mute gives exact silence. InitSystemSettings restores the defaults
  // afterwards.
  SystemSettings.BGMVolume = 255, SystemSettings.MulBGMVolume = 128;
  config.ApplySoundVolumes();
  EXPECT_NEAR(Play(300), full * 127 / 255, full * 0.05);
  SystemSettings.BGMMute = 1;
  config.ApplySoundVolumes();
  EXPECT_EQ(Play(300), 0);
  InitSystemSettings();
}

// The \wav and \sndt waits end on the channel's state: a sound played once
// leaves "playing" when it has been heard to its end.
TEST_F(SoundCommandsTest, ASoundPlayedOnceStopsAtItsEnd) {
  // Played once, the voice still answers 1 on "?p" after 500 ms, and after 800 ms more it has been
  // heard to its end and "gp" answers the stopped state.
  TKivObjectDataSound voice("voice,1", &Streams());
  ASSERT_TRUE(Command(voice, "l,\"tone660_44k_mono.ogg\"").Taken);
  ASSERT_TRUE(Command(voice, "p,0").Taken);
  Play(500);
  ASSERT_TRUE(Command(voice, "?p").Taken);
  EXPECT_EQ(Int("ResultInt"), 1);
  Play(800);
  ASSERT_TRUE(Command(voice, "gp").Taken);
  EXPECT_EQ(Int("ResultInt"), kChannelStopped);
}

TEST_F(SoundCommandsTest, EqTakesFourOrEightPointsByItsArgumentCount) {
  TKivObjectDataSound bgm("bgm,0", &Streams());
  ASSERT_TRUE(Command(bgm, "l,\"tone440_44k_stereo.ogg\"").Taken);
  // The band gains as the saved state brings them up to date.
  auto gains = [&] {
    TMemoryStream state;
    front->SaveState(&state);
    const auto& bands = Streams().Record(0).BandGains;
    return std::vector<float>{bands.front(), bands.back()};
  };
  // Five arguments set four points and nine set eight; ten fit neither, so the gains stay as the
  // eight-point case left them. The cases run in order, so the third depends on the second.
  const struct {
    const char* statement;
    std::vector<float> want;  // the first and the last band
  } cases[] = {
      {"eq,0,0,0,255,0", {0.0f, 1.0f}},
      {"eq,0,0,0,0,0,0,0,128,0", {0.0f, 128 / 255.0f}},
      {"eq,255,255,255,255,255,255,255,255,0,0", {0.0f, 128 / 255.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_TRUE(Command(bgm, c.statement).Taken);
    const auto got = gains();
    EXPECT_NEAR(got[0], c.want[0], 0.01);
    EXPECT_NEAR(got[1], c.want[1], 0.01);
  }
}

}  // namespace
}  // namespace kiv
