// The sound device with its buffers, rendered by hand.
#include "sound/ddsd7.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "sound/SoundTexts.h"
#include "support/fakes/test_clock.h"

namespace kiv::ddsd7_test {
namespace {

using platform::TAudioDevice;

// The component over a device that plays nothing until rendered.
class TManualDDSD7 : public TDDSD7 {
 public:
  explicit TManualDDSD7(bool notifyThreads = false) {
    ChannelCount = 16;
    StartNotifyThreads = notifyThreads;
  }
  ~TManualDDSD7() override { SetDebugOption(0); }

  std::vector<int16_t> Render(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    Device()->Render(out.data(), frames);
    return out;
  }

 protected:
  std::unique_ptr<TAudioDevice> OpenDevice() override { return TAudioDevice::CreateManual(); }
};

// Frames of 16-bit stereo, left = Left(i), right = Right(i).
std::vector<int16_t> Frames(size_t count, auto left, auto right) {
  std::vector<int16_t> data(count * 2);
  for (size_t i = 0; i < count; ++i) {
    data[2 * i] = static_cast<int16_t>(left(i));
    data[2 * i + 1] = static_cast<int16_t>(right(i));
  }
  return data;
}

std::unique_ptr<TDDSDWaveData> StaticWave(TDDSD7& ddsd, const std::vector<int16_t>& frames) {
  auto wave = TDDSDWaveData::CreateStatic(&ddsd, 44100, 16, true, static_cast<uint32_t>(frames.size() * 2));
  EXPECT_TRUE(wave->Write(frames.data(), 0, wave->Size()));
  return wave;
}

class DDSD : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ddsd.Initialize()); }
  TManualDDSD7 ddsd;
};

TEST_F(DDSD, AStaticBufferPlaysOnceThenStopsAndLoopsWhenAsked) {
  const auto ramp = Frames(
      100, [](size_t i) { return 100 + i; }, [](size_t i) { return -100 - int(i); });
  auto wave = StaticWave(ddsd, ramp);
  TDDSDChannel* channel = ddsd.GetChannel(0);
  channel->SetWaveData(wave.get());
  EXPECT_EQ(channel->Frequency(), 44100);

  channel->PlayFrom(0);
  EXPECT_EQ(channel->GetStatus(), 1u);
  auto out = ddsd.Render(150);
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], 100 + int(i)) << i;
  for (size_t i = 100; i < 150; ++i) ASSERT_EQ(out[2 * i], 0) << i;
  EXPECT_EQ(channel->GetStatus(), 0u);

  channel->PlayLoopFrom(90 * 4);
  EXPECT_EQ(channel->GetStatus(), 5u);
  out = ddsd.Render(30);
  for (size_t i = 0; i < 30; ++i) ASSERT_EQ(out[2 * i + 1], -100 - int((90 + i) % 100)) << i;
  EXPECT_EQ(channel->GetStatus(), 5u);
  channel->Stop();
  EXPECT_EQ(ddsd.Render(1)[0], 0);
}

TEST_F(DDSD, PlayingBuffersAreAddedAndClampedTo16Bits) {
  struct Case {
    int a, b, expected;
  } cases[] = {{10000, 5000, 15000}, {20000, 20000, 32767}, {-20000, -20000, -32768}, {-30000, 30000, 0}};
  for (const Case& c : cases) {
    auto a = StaticWave(ddsd, Frames(
                                  8, [&](size_t) { return c.a; }, [&](size_t) { return c.a; }));
    auto b = StaticWave(ddsd, Frames(
                                  8, [&](size_t) { return c.b; }, [&](size_t) { return c.b; }));
    ddsd.GetChannel(0)->SetWaveData(a.get());
    ddsd.GetChannel(1)->SetWaveData(b.get());
    ddsd.GetChannel(0)->PlayLoop();
    ddsd.GetChannel(1)->PlayLoop();
    const auto out = ddsd.Render(4);
    EXPECT_EQ(out[0], c.expected) << c.a << " + " << c.b;
    EXPECT_EQ(out[7], c.expected) << c.a << " + " << c.b;
  }
}

TEST_F(DDSD, VolumeFollowsTheDecibelLawAndPanLowersTheOtherSide) {
  struct Case {
    int32_t volume, pan;
    int left, right;
  } cases[] = {
      {0, 0, 20000, 20000},     {-600, 0, 10024, 10024},  // 20000 x 10^(-600/2000)
      {-10000, 0, 0, 0},                                  // silent
      {0, 600, 10024, 20000},                             // towards the right: the left is lowered
      {-600, -10000, 10024, 0},                           // fully left
  };
  auto wave = StaticWave(ddsd, Frames(
                                   4, [](size_t) { return 20000; }, [](size_t) { return 20000; }));
  TDDSDChannel* channel = ddsd.GetChannel(3);
  channel->SetWaveData(wave.get());
  for (const Case& c : cases) {
    channel->SetVolume(c.volume);
    channel->SetPan(c.pan);
    channel->PlayLoop();
    const auto out = ddsd.Render(2);
    EXPECT_NEAR(out[0], c.left, 2) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[1], c.right, 2) << c.volume << " " << c.pan;
  }
}

TEST_F(DDSD, OtherFormatsAreConvertedToTheOutput) {
  // 8-bit mono at half the output rate: each frame twice, on both sides.
  auto wave = TDDSDWaveData::CreateStatic(&ddsd, 22050, 8, false, 4);
  const uint8_t bytes[4] = {0x80, 0xC0, 0x40, 0x80};
  ASSERT_TRUE(wave->Write(bytes, 0, 4));
  TDDSDChannel* channel = ddsd.GetChannel(0);
  channel->SetWaveData(wave.get());
  channel->PlayFrom(0);
  const auto out = ddsd.Render(10);
  const int expected[] = {0, 8192, 16384, 0, -16384, -8192, 0, 0, 0, 0};  // halves interpolated
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(out[2 * i], expected[i]) << i;
    EXPECT_EQ(out[2 * i + 1], expected[i]) << i;
  }
}

TEST_F(DDSD, AWriteAcrossTheEndWrapsToTheStart) {
  auto wave = TDDSDWaveData::CreateStatic(&ddsd, 44100, 16, true, 16);
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(wave->Write(data, 12, 8));
  void* r1;
  void* r2;
  uint32_t n1, n2;
  ASSERT_EQ(wave->Buffer()->Lock(12, 8, &r1, &n1, &r2, &n2), 0u);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(r1), static_cast<uint8_t*>(r1) + 4),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(r2), static_cast<uint8_t*>(r2) + 4),
            (std::vector<uint8_t>{5, 6, 7, 8}));
  ASSERT_EQ(wave->Buffer()->Unlock(), 0u);
  EXPECT_NE(wave->Buffer()->Unlock(), 0u);  // nothing locked
  // A lock that does not wrap has no second region.
  ASSERT_EQ(wave->Buffer()->Lock(0, 8, &r1, &n1, &r2, &n2), 0u);
  EXPECT_EQ(n1, 8u);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(r2, nullptr);
  wave->Buffer()->Unlock();
}

TEST_F(DDSD, ThePlayCursorFollowsTheMixAndTheWriteCursorLeadsItByAPeriod) {
  auto wave = TDDSDWaveData::CreateStatic(&ddsd, 44100, 16, true, 1000 * 4);
  TDDSDChannel* channel = ddsd.GetChannel(0);
  channel->SetWaveData(wave.get());
  uint32_t play, write;
  struct Step {
    size_t render;
    uint32_t play, write;
  } steps[] = {{0, 0, 441 * 4}, {100, 400, 541 * 4}, {800, 3600, (900 + 441 - 1000) * 4}};
  channel->PlayLoop();
  for (const Step& s : steps) {
    ddsd.Render(s.render);
    wave->Buffer()->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, s.play);
    EXPECT_EQ(write, s.write);
  }
  channel->Stop();
  wave->Buffer()->GetCurrentPosition(&play, &write);
  EXPECT_EQ(write, play);  // stopped: nothing is ahead
}

TEST_F(DDSD, AStreamingBufferIsRefilledHalfByHalfAsPlaybackLeavesEach) {
  platform::TTestClock clock;
  platform::TClockOverride useClock(clock);
  // 4096 frames: a half lasts 2048 frames, 46.4 ms.
  auto wave = TDDSDWaveData::CreateStream(&ddsd, 44100, 16, true, 16384);
  ASSERT_EQ(wave->HalfSize(), 8192u);
  struct Fill {
    uint32_t time, offset, count;
    TDDSDChannel* channel;
    bool operator==(const Fill&) const = default;
  };
  std::vector<Fill> fills;
  wave->SetFillEvent([&](TDDSDGenWave* sender, TDDSDChannel* channel, uint32_t offset, uint32_t count) {
    EXPECT_EQ(sender, wave.get());
    fills.push_back({platform::TimeGetTime(), offset, count, channel});
  });
  TDDSDChannel* channel = ddsd.GetChannel(15);
  channel->SetWaveData(wave.get());
  EXPECT_EQ(wave->Channel(), channel);
  channel->PlayLoop();
  // The notification thread's period, stepped by hand: 10 ms, 441 frames.
  auto tick = [&] {
    clock.Advance(10);
    ddsd.Render(441);
    wave->NotifyThread()->PollHalf();
  };
  for (int i = 0; i < 10; ++i) tick();
  // 10 ms: playback is in the first half, the second is filled; 50 ms: it
  // passed the middle (2205 frames), the first is filled; 100 ms: it came
  // round to the first half again.
  EXPECT_EQ(fills, (std::vector<Fill>{
                       {10, 8192, 8192, channel}, {50, 0, 8192, channel}, {100, 8192, 8192, channel}}));

  // Stopped, it gets no fill, though the turn still passes to the other half.
  channel->Stop();
  fills.clear();
  ASSERT_TRUE(wave->NotifyThread()->FillFirstNext());
  wave->Buffer()->SetCurrentPosition(9000);
  wave->NotifyThread()->PollHalf();
  EXPECT_TRUE(fills.empty());
  EXPECT_FALSE(wave->NotifyThread()->FillFirstNext());

  // Detached, the wave no longer names a channel.
  channel->SetWaveData(nullptr);
  EXPECT_EQ(wave->Channel(), nullptr);
}

// A buffer's notification positions: one notification for each mix that
// takes the cursor past one of them (round the end included), and one for
// each start and each cursor set; none while it is stopped.
TEST_F(DDSD, TheDeviceNotifiesWhenPlaybackPassesAPosition) {
  auto wave = StaticWave(ddsd, Frames(
                                   100, [](size_t) { return 0; }, [](size_t) { return 0; }));
  platform::TAudioBuffer& buffer = *wave->Buffer();
  int calls = 0;
  buffer.SetNotify({0, 50 * 4}, [&] { ++calls; });
  ddsd.GetChannel(0)->SetWaveData(wave.get());
  ddsd.GetChannel(0)->PlayLoop();  // the cursor set, then the start
  EXPECT_EQ(calls, 2);
  const struct {
    size_t frames;  // mixed
    int calls;      // notifications they bring
  } steps[] = {
      {30, 1},   // 0 -> 30: frame 0 played
      {19, 0},   // -> 49
      {1, 0},    // -> 50: the cursor is on frame 50, not past it
      {1, 1},    // -> 51
      {60, 1},   // -> 111, round the end to 11: past 0 once
      {250, 1},  // many times round: one notification for the mix
  };
  for (const auto& step : steps) {
    calls = 0;
    ddsd.Render(step.frames);
    EXPECT_EQ(calls, step.calls) << step.frames;
  }
  ddsd.GetChannel(0)->Stop();
  calls = 0;
  ddsd.Render(200);
  EXPECT_EQ(calls, 0) << "stopped";
  buffer.SetNotify({}, nullptr);
  ddsd.GetChannel(0)->PlayLoop();
  ddsd.Render(200);
  EXPECT_EQ(calls, 0) << "no notification set";
}

// The notification thread sleeps until the device wakes it, and refills
// each half once playback has left it, with nothing but the mix driving it.
TEST(DDSDThreads, TheNotificationThreadFillsWhenTheDeviceWakesIt) {
  TManualDDSD7 ddsd(/*notifyThreads=*/true);
  ASSERT_TRUE(ddsd.Initialize());
  auto wave = TDDSDWaveData::CreateStream(&ddsd, 44100, 16, true, 16384);
  std::mutex mutex;
  std::condition_variable filled;
  std::vector<uint32_t> offsets;
  wave->SetFillEvent([&](TDDSDGenWave*, TDDSDChannel*, uint32_t offset, uint32_t) {
    std::lock_guard lock(mutex);
    offsets.push_back(offset);
    filled.notify_all();
  });
  auto waitFor = [&](size_t count) {
    std::unique_lock lock(mutex);
    return filled.wait_for(lock, std::chrono::seconds(30), [&] { return offsets.size() >= count; });
  };
  ddsd.GetChannel(15)->SetWaveData(wave.get());
  ddsd.GetChannel(15)->PlayLoop();
  ASSERT_TRUE(waitFor(1)) << "the start wakes it";
  ddsd.Render(2100);  // past the middle (2048 frames)
  ASSERT_TRUE(waitFor(2));
  ddsd.Render(2100);  // round the end
  ASSERT_TRUE(waitFor(3));
  std::lock_guard lock(mutex);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{8192, 0, 8192}));
}

TEST_F(DDSD, AChannelOutsideTheRangeIsReportedAndHaltsUnderTheHaltOption) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kiv-ddsd-test";
  std::filesystem::create_directories(folder);
  const auto oldFolder = platform::ProgramFolder();
  platform::SetProgramFolder(folder);
  int halts = 0;
  DDSDHaltHook = [&] { ++halts; };
  ddsd.SetDebugOption(dsoHaltOnError | dsoDebugMessage);
  EXPECT_EQ(ddsd.GetChannel(16), nullptr);
  EXPECT_EQ(ddsd.GetChannel(-1), nullptr);
  EXPECT_NE(ddsd.GetChannel(15), nullptr);
  EXPECT_EQ(halts, 2);
  // A buffer of a size the device refuses is reported with the error code.
  auto tiny = TDDSDWaveData::CreateStatic(&ddsd, 44100, 16, true, 2);
  auto huge = TDDSDWaveData::CreateStream(&ddsd, 44100, 16, true, 0x10000000);
  EXPECT_EQ(tiny->Buffer(), nullptr);
  EXPECT_EQ(huge->Buffer(), nullptr);
  EXPECT_EQ(huge->NotifyThread(), nullptr);
  EXPECT_FALSE(tiny->Write("abcd", 0, 4));
  EXPECT_EQ(halts, 4);

  std::ifstream file(folder / "ddsd.debug", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), {});
  char expected[256];
  std::snprintf(expected, sizeof expected, ddsd_texts::kBadChannel, 16, 0, 15);
  EXPECT_EQ(text.find(std::string("debug#00001 ... ") + expected + "\r\n"), 0u) << text;
  EXPECT_NE(text.find(std::string(ddsd_texts::kCreateBufferFailed) + "(Error Code(80070057))"),
            std::string::npos);

  // The raise option makes the report an exception with the text.
  ddsd.SetDebugOption(dsoExceptOnError);
  try {
    ddsd.GetChannel(99);
    ADD_FAILURE() << "no exception";
  } catch (const EDDSD& e) {
    std::snprintf(expected, sizeof expected, ddsd_texts::kBadChannel, 99, 0, 15);
    EXPECT_STREQ(e.what(), expected);
  }
  DDSDHaltHook = nullptr;
  platform::SetProgramFolder(oldFolder);
  std::filesystem::remove_all(folder);
}

TEST(DDSDUninitialized, MakesWavesWithoutBuffersAndAttachesNothing) {
  TDDSD7 ddsd;  // never initialised
  auto wave = TDDSDWaveData::CreateStream(&ddsd, 44100, 16, true, 16384);
  EXPECT_EQ(wave->Buffer(), nullptr);
  EXPECT_FALSE(wave->Write("abcd", 0, 4));
  TDDSDChannel channel(&ddsd);
  channel.SetWaveData(wave.get());
  EXPECT_EQ(channel.WaveData(), nullptr);
  channel.PlayLoop();
  EXPECT_EQ(channel.GetStatus(), 0u);
}

TEST_F(DDSD, DetachingKeepsTheBufferAndFreeingTheWaveSilencesIt) {
  auto wave = StaticWave(ddsd, Frames(
                                   8, [](size_t) { return 1000; }, [](size_t) { return 1000; }));
  TDDSDChannel* channel = ddsd.GetChannel(2);
  channel->SetWaveData(wave.get());
  channel->PlayLoop();
  channel->SetWaveData(nullptr);  // stops; the buffer is still the wave's
  ASSERT_NE(wave->Buffer(), nullptr);
  EXPECT_EQ(ddsd.Render(1)[0], 0);
  channel->SetWaveData(wave.get());
  channel->PlayLoop();
  EXPECT_EQ(ddsd.Render(1)[0], 1000);
  wave.reset();
  EXPECT_EQ(ddsd.Render(1)[0], 0);
  EXPECT_EQ(channel->GetStatus(), 0u);
}

// The notification thread, a device callback thread and the window thread at
// once; the thread-sanitizer build checks that they share nothing unguarded.
TEST(DDSDThreads, NotificationDeviceAndWindowThreadsRunTogether) {
  TManualDDSD7 ddsd(/*notifyThreads=*/true);
  ASSERT_TRUE(ddsd.Initialize());
  std::atomic<bool> stop = false;
  std::thread callback([&] {
    std::vector<int16_t> out(441 * 2);
    while (!stop) {
      ddsd.Device()->Render(out.data(), 441);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int round = 0; round < 3; ++round) {
    auto stream = TDDSDWaveData::CreateStream(&ddsd, 44100, 16, true, 16384);
    std::atomic<int> fills = 0;
    const std::vector<uint8_t> block(8192, 0x11);
    stream->SetFillEvent([&](TDDSDGenWave* sender, TDDSDChannel*, uint32_t offset, uint32_t count) {
      sender->Write(block.data(), offset, count);
      ++fills;
    });
    auto effect = StaticWave(ddsd, Frames(
                                       4410, [](size_t i) { return int(i); }, [](size_t) { return 0; }));
    ddsd.GetChannel(15)->SetWaveData(stream.get());
    ddsd.GetChannel(15)->PlayLoop();
    ddsd.GetChannel(0)->SetWaveData(effect.get());
    // At least 150 ms of changes, and on until the stream was refilled (a
    // busy machine may need longer for playback to leave a half).
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::milliseconds(150);
    const auto limit = start + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until ||
           (fills == 0 && std::chrono::steady_clock::now() < limit)) {
      ddsd.GetChannel(0)->PlayFrom(0);
      ddsd.GetChannel(0)->SetVolume(-100);
      ddsd.GetChannel(15)->SetPan(200);
      effect->Write(block.data(), 100, 400);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(fills.load(), 0);
    // Freed while it plays: its thread ends before its buffer goes.
    stream.reset();
  }
  stop = true;
  callback.join();
}

}  // namespace
}  // namespace kiv::ddsd7_test
