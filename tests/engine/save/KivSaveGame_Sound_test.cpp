// Saving and loading a game while music plays: the sound front's part holds
// a channel fading its volume, a load brings it back so that a second save
// is the first byte for byte, and staging a save touches no channel of the
// running game.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/save/KivSaveGame.h"
#include "engine/support/ScriptThreadFixture.h"
#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "platform/clock.h"
#include "sound/OggWuvorbisLib.h"
#include "sound/support/OggPages.h"
#include "sound/support/SoundChannelFixtures.h"
#include "sound/uSoundLib.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

constexpr const char* kMusic = "tone440_44k_stereo.ogg";
constexpr const char* kVoice = "tone660_44k_mono.ogg";
constexpr size_t kStaticChannels = 15;

class GameSaveWithMusic : public test::TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(LoadVorbisDll("DLL\\wuvorbis.dll", &error)) << error;
    ASSERT_TRUE(ddsd.Initialize());
    for (const char* name : {kMusic, kVoice}) files.Add(name, test::ReadOggFixture(name));
    front = std::make_unique<TSound>(&ddsd, 16384);
    thread->Services().Sound = front.get();
    savedKey_ = SystemSettings.CodeKey;
    SystemSettings.CodeKey = 99;
    MessageTexts.Load("ReadSaveFileError=cannot read\r\nOK=OK\r\n");
    Load("pos.s");
    Step();
  }
  void TearDown() override {
    if (thread) thread->Services().Sound = nullptr;
    front.reset();
    FreeVorbisDll();
    SystemSettings.CodeKey = savedKey_;
    MessageTexts.Clear();
    TScriptThreadTest::TearDown();
  }
  // Plays on for Ms milliseconds in the notification thread's 10 ms steps.
  void Play(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock.Advance(10);
      ddsd.Render(441);
      Streams().StreamWave()->NotifyThread()->PollHalf();
    }
  }
  std::vector<uint8_t> GameStream() {
    TMemoryStream stream;
    EXPECT_TRUE(WriteGameStream(*thread, stream));
    return stream.Bytes();
  }
  TSSound& Streams() { return *front->Streams(); }

  platform::TTestClock clock;
  platform::TClockOverride useClock{clock};
  test::TManualSound ddsd;
  test::TMemoryDataFiles files;
  std::unique_ptr<TSound> front;

 private:
  int32_t savedKey_ = 0;
};

TEST_F(GameSaveWithMusic, MusicFadingComesBackAndStagingTouchesNoChannel) {
  ASSERT_TRUE(Streams().Open(3, kMusic, kSoundTypeBGM, false, 0));
  Streams().Play(3, true);
  Play(100);
  // Down from full volume to 40 over two seconds, a quarter of the way.
  Streams().SetVolume(3, 40, 2000);
  Play(500);
  ASSERT_EQ(Streams().GetState(3), kChannelLoopPlaying);
  ASSERT_TRUE(thread->SaveGame("music.svd", true));
  const std::vector<uint8_t> saved = GameStream();

  // Another scene: the music stopped, a voice on channel 5.
  Streams().Stop(3);
  ASSERT_TRUE(Streams().Open(5, kVoice, kSoundTypeVoice, false, 0));
  Streams().Play(5, false);
  Streams().SetVolume(5, 200, 0);
  const std::vector<uint8_t> changed = GameStream();
  ASSERT_NE(changed, saved);

  ASSERT_TRUE(StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(saved))));
  EXPECT_EQ(GameStream(), changed);
  EXPECT_EQ(Streams().GetState(3), kChannelStopped);
  EXPECT_EQ(Streams().GetState(5), kChannelPlaying);
  EXPECT_EQ(Streams().GetVolume(5), 200);

  ASSERT_TRUE(thread->LoadGame("music.svd"));
  // Every part but the sound front's is saved again byte for byte; the
  // music's channel saves again what it holds, the place it was started
  // from being where the load put it.
  const std::vector<uint8_t> again = GameStream();
  ASSERT_EQ(again.size(), saved.size());
  std::unique_ptr<TGameStage> stage =
      StageGameStream(*thread, std::make_unique<TMemoryStream>(std::vector<uint8_t>(saved)));
  ASSERT_TRUE(stage);
  const auto soundBegin = static_cast<size_t>(stage->Begin[gpSound]);
  const auto soundEnd = static_cast<size_t>(stage->End[gpSound]);
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + soundBegin, again.begin()));
  EXPECT_TRUE(std::equal(saved.begin() + soundEnd, saved.end(), again.begin() + soundEnd));
  const size_t music = soundBegin + kStaticChannels * TDSoundRecord::kSize + 3 * TSSoundRecord::kSize;
  TSSoundRecord before, after;
  before.Read(saved.data() + music);
  after.Read(again.data() + music);
  EXPECT_EQ(after.FileName, kMusic);
  EXPECT_EQ(after.State, before.State);
  EXPECT_EQ(after.Volume, 40);
  EXPECT_EQ(after.FadeMs, before.FadeMs);
  EXPECT_EQ(after.Type, kSoundTypeBGM);
  EXPECT_NEAR(after.Position, before.Position, 0.05);
  EXPECT_NEAR(after.SeekMs, before.Position * 1000, 1.0);
  EXPECT_EQ(Streams().GetFileName(3), kMusic);
  EXPECT_EQ(Streams().GetState(3), kChannelLoopPlaying);
  EXPECT_EQ(Streams().GetState(5), kChannelNoFile);
}

}  // namespace
}  // namespace kiv
