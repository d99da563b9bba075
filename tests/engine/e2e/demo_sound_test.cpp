// The bundled demo heard: the program runs a copy of the demo game for a few
// seconds (until SIGTERM ends it) with SDL writing its audio to a file, and
// the samples show the music's first bar, its loop on the second bar and the
// voice line over it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/XTools.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kWindow = kRate / 10;  // 100 ms

// The amplitude of one frequency in the left channel of a window (Goertzel).
double Amplitude(const std::vector<int16_t>& stereo, size_t first, double frequency) {
  const double w = 2 * M_PI * frequency / kRate;
  double re = 0, im = 0;
  for (int i = 0; i < kWindow; ++i) {
    const double s = stereo[2 * (first + size_t(i))];
    re += s * std::cos(w * i);
    im += s * std::sin(w * i);
  }
  return 2 * std::hypot(re, im) / kWindow;
}

TEST(DemoSound, TheMusicLoopsOnItsSecondBarAndTheVoiceFollows) {
  test::TTempDir game;
  fs::copy(fs::path(KIV_BUILD_DIR) / "demo" / "GameData", game.Path() / "GameData",
           fs::copy_options::recursive);
  const fs::path raw = game.Path() / "audio.raw";
  test::RunCommand("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() + "' timeout -k 3 12 '" +
                   (fs::path(KIV_BUILD_DIR) / "kiv").string() + "' '" + game.Path().string() +
                   "' 2>/dev/null");

  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  const size_t windows = samples.size() / 2 / kWindow;
  ASSERT_GE(windows, 60u) << "too little audio captured";

  // Per window, which of the three tones sounds (well above the others'
  // leakage: the tones are at half of full scale).
  constexpr double kHeard = 6000;
  int firstBar = -1, secondBar = -1, voiceStart = -1, voiceEnd = -1;
  bool firstBarAgain = false;
  for (size_t k = 0; k < windows; ++k) {
    const size_t at = k * kWindow;
    const bool bar1 = Amplitude(samples, at, 330) > kHeard;
    const bool bar2 = Amplitude(samples, at, 523) > kHeard;
    const bool voice = Amplitude(samples, at, 880) > kHeard;
    const int w = static_cast<int>(k);
    if (bar1 && firstBar < 0) firstBar = w;
    if (bar2 && secondBar < 0) secondBar = w;
    if (bar1 && secondBar >= 0 && w > secondBar + 2) firstBarAgain = true;
    if (voice && voiceStart < 0) voiceStart = w;
    if (!voice && voiceStart >= 0 && voiceEnd < 0) voiceEnd = w;
  }
  ASSERT_GE(firstBar, 0) << "the music's first bar is not heard";
  EXPECT_NEAR(secondBar - firstBar, 10, 2) << "the second bar comes after one second";
  EXPECT_FALSE(firstBarAgain) << "the music went back to its start instead of its loop point";
  ASSERT_GE(voiceStart, 0) << "the voice is not heard";
  EXPECT_NEAR(voiceStart - firstBar, 40, 4) << "the voice comes four seconds after the music";
  // The music played on past its end (3 s) into the voice, so it looped.
  EXPECT_GT(voiceStart - firstBar, 30);
  ASSERT_GE(voiceEnd, 0) << "the voice does not end";
  EXPECT_NEAR(voiceEnd - voiceStart, 15, 2);
  EXPECT_GT(Amplitude(samples, size_t(voiceEnd + 2) * kWindow, 523), kHeard)
      << "the music stopped with the voice";
}

}  // namespace
}  // namespace kiv
