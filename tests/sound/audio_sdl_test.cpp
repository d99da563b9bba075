// The sound device over SDL's own drivers: the fallback when no device opens,
// and a tone through the real output path, captured by the disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sound/ddsd7.h"
#include "support/ToneMeter.h"

namespace kiv {
namespace {

// Sets environment variables for one test and puts the old values back.
class TEnvironment {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? old : "", old != nullptr});
    setenv(name, value.c_str(), 1);
  }
  ~TEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) {
        setenv(it->name, it->value.c_str(), 1);
      } else {
        unsetenv(it->name);
      }
    }
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved_;
};

bool WaitUntilStopped(TDDSDChannel* channel, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (channel->GetStatus() != 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(AudioSdl, WithoutASoundDeviceTheDummyDriverTakesTheSoundAtRealTime) {
  TEnvironment env;
  env.Set("SDL_AUDIODRIVER", "no-such-driver");
  TDDSD7 ddsd;
  ddsd.ChannelCount = 16;
  ASSERT_TRUE(ddsd.Initialize());  // the start goes on
  ASSERT_NE(ddsd.Device(), nullptr);
  EXPECT_EQ(ddsd.Device()->DriverName(), "dummy");
  // 100 ms of sound, played once, ends.
  auto wave = TDDSDWaveData::CreateStatic(&ddsd, 44100, 16, true, 4410 * 4);
  ASSERT_NE(wave->Buffer(), nullptr);
  ddsd.GetChannel(0)->SetWaveData(wave.get());
  const auto start = std::chrono::steady_clock::now();
  ddsd.GetChannel(0)->PlayFrom(0);
  EXPECT_TRUE(WaitUntilStopped(ddsd.GetChannel(0), std::chrono::seconds(60)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

TEST(AudioSdl, AToneComesOutOfTheDiskDriverAtItsFrequencyAndVolume) {
  const std::filesystem::path capture =
      std::filesystem::temp_directory_path() / ("kiv-audio-" + std::to_string(getpid()) + ".raw");
  {
    TEnvironment env;
    env.Set("SDL_AUDIODRIVER", "disk");
    env.Set("SDL_DISKAUDIOFILE", capture.string());
    env.Set("SDL_DISKAUDIODELAY", "2");  // a period every 2 ms: faster than real time
    TDDSD7 ddsd;
    ASSERT_TRUE(ddsd.Initialize());
    ASSERT_EQ(ddsd.Device()->DriverName(), "disk");
    const size_t frames = 22050;  // 0.5 s
    std::vector<int16_t> tone(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      tone[2 * i] = tone[2 * i + 1] =
          static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
    }
    auto wave = TDDSDWaveData::CreateStatic(&ddsd, 44100, 16, true, static_cast<uint32_t>(frames * 4));
    ASSERT_TRUE(wave->Write(tone.data(), 0, wave->Size()));
    TDDSDChannel* channel = ddsd.GetChannel(0);
    channel->SetWaveData(wave.get());
    channel->SetVolume(-600);
    channel->PlayFrom(0);
    ASSERT_TRUE(WaitUntilStopped(channel, std::chrono::seconds(60)));
  }  // the device is closed: the file is complete
  std::ifstream file(capture, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
  std::filesystem::remove(capture);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  // The tone, from its first sound: 0.4 s of it, clear of both ends.
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  first = (first / 2 + 2205) * 2;
  ASSERT_GE(samples.size(), first + 17640 * 2);
  for (int side = 0; side < 2; ++side) {
    const auto channel = test::ChannelOf(samples.data() + first, 17640, 2, side);
    EXPECT_EQ(test::DominantFrequency(channel, 44100, 300, 600), 440) << side;
    // -6 dB: half the amplitude.
    EXPECT_NEAR(test::ToneAmplitude(channel, 44100, 440), 16000 * std::pow(10, -600 / 2000.0), 100) << side;
  }
}

}  // namespace
}  // namespace kiv
