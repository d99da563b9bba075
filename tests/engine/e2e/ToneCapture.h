// The sound a program plays, as SDL's disk driver writes it (44.1 kHz,
// 16-bit stereo), read while it grows: the play tests ask which tones sound
// where, in windows of 100 ms of the left channel.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

namespace kiv::test {

class TToneCapture {
 public:
  static constexpr int kRate = 44100;
  static constexpr size_t kWindow = kRate / 10;  // 100 ms

  explicit TToneCapture(std::filesystem::path file) : file_(std::move(file)) {}

  // Takes in what was written since the last call; the sample frames held.
  size_t Read() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return Frames();
    in.seekg(static_cast<std::streamoff>(bytes_));
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      const size_t got = static_cast<size_t>(in.gcount());
      bytes_ += got;
      for (size_t i = 0; i < got; ++i) {
        pending_[pendingCount_++] = uint8_t(buffer[i]);
        if (pendingCount_ == 4) {
          left_.push_back(static_cast<int16_t>(pending_[0] | pending_[1] << 8));
          pendingCount_ = 0;
        }
      }
    }
    return Frames();
  }
  size_t Frames() const { return left_.size(); }

  // The amplitude of a frequency in the window from sample frame First
  // (Goertzel); 0 when the capture does not reach that far yet.
  double Amplitude(size_t first, double frequency) const {
    if (first + kWindow > left_.size()) return 0;
    const double w = 2 * M_PI * frequency / kRate;
    double re = 0, im = 0;
    for (size_t i = 0; i < kWindow; ++i) {
      const double s = left_[first + i];
      re += s * std::cos(w * double(i));
      im += s * std::sin(w * double(i));
    }
    return 2 * std::hypot(re, im) / double(kWindow);
  }
  // Whether the tone sounds in the window from First: well above what the
  // other tones leak into it (the demo's tones are at half of full scale).
  // (Answers are kept: the tests ask again as the capture grows.)
  bool Heard(size_t first, double frequency) const {
    if (first + kWindow > left_.size()) return false;
    const auto key = std::make_pair(first, frequency);
    const auto known = heard_.find(key);
    if (known != heard_.end()) return known->second;
    return heard_[key] = Amplitude(first, frequency) > kHeard;
  }
  // The first frame, from From on in steps of a window, where the tone
  // sounds; -1 when it does not within the capture so far.
  long FirstHeard(double frequency, size_t from) const {
    for (size_t at = from; at + kWindow <= left_.size(); at += kWindow)
      if (Heard(at, frequency)) return long(at);
    return -1;
  }
  // The first frame from From on where the tone no longer sounds; -1 when
  // it sounds to the end of the capture so far.
  long FirstSilent(double frequency, size_t from) const {
    for (size_t at = from; at + kWindow <= left_.size(); at += kWindow)
      if (!Heard(at, frequency)) return long(at);
    return -1;
  }

  static constexpr double kHeard = 6000;

 private:
  std::filesystem::path file_;
  size_t bytes_ = 0;
  uint8_t pending_[4] = {};
  size_t pendingCount_ = 0;
  std::vector<int16_t> left_;
  mutable std::map<std::pair<size_t, double>, bool> heard_;
};

}  // namespace kiv::test
