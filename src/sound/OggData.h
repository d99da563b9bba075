// The Ogg Vorbis stream decoder of a streamed channel: it decodes a file
// through the Vorbis library into 44100 Hz 16-bit stereo (sound at other
// rates than 44100 and 22050 Hz through the resampler), half a ring
// buffer at a time, honours the loop points written into the file's
// "COMMENT" tag, applies the equaliser and the gain control, and scales the
// sound by a level that can fade and by the channel type's factor. It also
// decodes whole files for the static sound cache.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zeroed_bytes.h"
#include "sound/OggEffects.h"
#include "sound/OggWuvorbisLib.h"
#include "sound/SoundResampler.h"

namespace kiv {

class TStream;
class TMemoryStream;

// Raised by TOggData::Open when the library refuses a file; the message is
// the engine's text for it.
class EOggError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lock of one decoder: count 1, taken around every use of the library's
// decoder state. Never taken twice by one thread.
class TSemaphore {
 public:
  explicit TSemaphore(std::string name) : name_(std::move(name)) {}
  void Wait() { mutex_.lock(); }
  void Release() { mutex_.unlock(); }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::mutex mutex_;
};

// One loop point: when playback reaches End (seconds) it goes on from Start,
// Count times (-1: for ever).
struct TOggLoopSlot {
  double Start = 0;
  double End = 0;
  int32_t Count = 0;
};

inline constexpr int kOggLoopSlots = 16;
using TOggLoopSlots = std::array<TOggLoopSlot, kOggLoopSlots>;

// Reads the loop points of a file from its comments ("name=value" lines):
// the lines of the first "COMMENT" value, each "*looptime,slot,start,end,
// count" (seconds) or "*loopsample,slot,start,end,count" (sample frames at
// Rate); a later line for a slot replaces an earlier one, slots outside
// 0..15 are ignored. Slots without a line stay as they were.
void ReadLoopTags(const std::vector<std::string>& comments, int32_t rate, TOggLoopSlots& slots);

class TOggData {
 public:
  // The output: 44100 Hz, 16-bit stereo.
  static constexpr int32_t kOutputRate = 44100;
  static constexpr int32_t kBytesPerSecond = 176400;
  // The fixed-point volume level: this is 1.0; levels range 0 .. 2.0.
  static constexpr int32_t kLevelOne = 722534400;

  // BufferSize: the ring buffer's size in bytes (the streaming buffer's).
  explicit TOggData(size_t bufferSize);
  ~TOggData();
  TOggData(const TOggData&) = delete;
  TOggData& operator=(const TOggData&) = delete;

  // Stops, closes the file (the library frees its stream), forgets its
  // comments, loop points and format, and switches the gain control off.
  void Reset();
  // False for no stream. Otherwise takes the stream and opens it; raises
  // EOggError when the library refuses it (the stream is then freed).
  bool Open(std::unique_ptr<TStream> stream);

  void Play(bool loop);
  // Stops playing where it is.
  void Pause();
  // Stops and rewinds to the start.
  void Stop();
  // Seconds, clamped to the file's length; only for an open, seekable file.
  void SeekTime(double seconds);

  // 0 not open, 1 stopped, 2 playing, 3 playing with loop.
  int32_t GetState() const;
  // While playing the same as GetState, otherwise the state the last
  // decoded block saw.
  int32_t GetMixState() const;

  // Level 0..2; with FadeSeconds above 0.01 the level moves there over that
  // time, otherwise at once.
  void SetVolume(double level, double fadeSeconds);
  double GetCurrentLevel() const;
  double GetTargetLevel() const;
  // F 0..1: the channel type's volume.
  void SetTypeFactor(double f);

  // Decodes the other half of the ring; answers the bytes decoded (0 when
  // nothing plays).
  int32_t DecodeNextHalf(uint32_t latencyMs);
  // The half decoded last.
  const int16_t* GetHalfBuffer() const;
  // Decodes one block of Count bytes into Buffer: loop points, equaliser,
  // gain control and volume. Answers the bytes decoded (the rest of the
  // block is silence); 0 and silence when nothing plays.
  int32_t DecodeBlock(uint8_t* buffer, size_t count, uint32_t latencyMs);

  // The decoder's position in seconds (0 when not open).
  double GetDecodeTime();
  // The position being heard, in seconds.
  double GetPlayTime();
  // The ring offset of the sound being heard; -1 when unknown.
  int32_t GetPlayOffset();
  // The mean level of the sound being heard: Side 0 left, 1 right, any other
  // both; 0..1.
  double GetLevel(int32_t side);

  // Moves the position past leading sound whose mean absolute value stays
  // at or below Threshold, less 0.2 s.
  void SkipSilence(double threshold);

  // Decodes a whole file (read from its start) as it is written, without
  // loop jumps, at level 1.0; the result is at least 32768 bytes, a multiple
  // of 1024, silence after the sound. Nothing when the library is not
  // loaded, and nothing when the file's format is not one the engine plays
  // (UnplayableFormat, when given, is then set); raises EOggError when the
  // library refuses the file.
  static std::unique_ptr<TMemoryStream> DecodeAll(TStream& stream, bool* unplayableFormat = nullptr);

  void Lock() { semaphore_.Wait(); }
  void Unlock() { semaphore_.Release(); }

  // The equaliser (see TEqualizer).
  void SetBandGain(int32_t band, float gain, float fadeSeconds) {
    equalizer_.SetBandGain(band, gain, fadeSeconds);
  }
  void SetBandGainNow(int32_t band, float gain) { equalizer_.SetBandGainNow(band, gain); }
  float GetBandGain(int32_t band) const { return equalizer_.GetBandGain(band); }
  float GetBandTarget(int32_t band) const { return equalizer_.GetBandTarget(band); }
  void GetBandGains(std::array<float, TEqualizer::kBands>& gains) const { equalizer_.GetBandGains(gains); }
  void SetBandGainsNow(const std::array<float, TEqualizer::kBands>& gains) {
    equalizer_.SetBandGainsNow(gains);
  }
  void SetEqualizer4(float fadeSeconds, float p0, float p1, float p2, float p3);
  void SetEqualizer8(float fadeSeconds, const std::array<float, 8>& points);
  bool IsEqualizerActive() const { return equalizer_.IsActive(); }

  // The gain control: ceiling and threshold in sample units, the gain it
  // starts from, and its rate.
  void SetAGC(int32_t ceiling, int32_t threshold, float resetGain, float rate);
  // Ceiling 30000 x Level, threshold 800, start gain 1.0, rate 0.05; Level
  // 0 switches the gain control off.
  void SetAGCLevel(double level);
  // A copy of the gain control's state.
  TAGC GetAGC() const;

  // What Open read from the file.
  bool Opened() const { return opened_; }
  // Open, and the file's format (of its first link) is one the engine plays.
  bool Playable() const;
  const std::vector<std::string>& Comments() const { return comments_; }
  const TOggLoopSlots& LoopSlots() const { return loopSlots_; }
  int32_t PassCount(int32_t slot) const { return passCounters_[slot]; }
  int32_t Channels() const { return channels_; }
  int32_t Rate() const { return rate_; }
  double TotalTime() const { return totalTime_; }
  int64_t TotalFrames() const { return totalFrames_; }
  int64_t TotalBytes() const { return totalFrames_ * 4; }
  size_t BufferSize() const { return ring_.size(); }

 private:
  // Callers hold the semaphore.
  void CloseLocked();
  void StopLocked();
  bool SeekLocked(double seconds);
  double DecodeTimeLocked();
  int32_t DecodeBlockLocked(uint8_t* buffer, size_t count, bool loops);
  // DecodeBlock; IntoRing: Buffer is a half of the ring.
  int32_t DecodeInto(uint8_t* buffer, size_t count, uint32_t latencyMs, bool intoRing);
  // Silences the ring when sound was decoded into it since it was last
  // silent.
  void ClearRingLocked();
  int64_t ReadPCM(uint8_t* buffer, size_t count);
  int64_t ReadStreamPCM(uint8_t* buffer, size_t count);
  bool UseLinkFormat(int link);
  // A resampler for the link's rate when it needs one, else none.
  void PrepareResampler();
  // Hands out the converted frames in Sound: what fits into Buffer, the
  // rest waits in pending_. Answers the bytes written to Buffer.
  int64_t DeliverConverted(const std::vector<int16_t>& sound, uint8_t* buffer, size_t count);
  void ApplyVolume(int16_t* samples, size_t frames);

  TSemaphore semaphore_;
  std::atomic<bool> opened_{false};
  int64_t sourceStart_ = 0;
  TOggVorbisFile file_;
  std::atomic<bool> loop_{false};
  std::atomic<bool> playing_{false};

  // The ring comes zeroed from the allocator (fresh pages are not touched
  // until sound is decoded into them) and is silenced again only after
  // sound went into it: sixteen channels are made at start-up and reset
  // often.
  platform::TZeroedBytes ring_;
  bool ringDirty_ = false;  // guarded by the semaphore
  // The halves of the ring known to hold only silence (bit 1 the first,
  // bit 2 the second); guarded by the semaphore. The ring starts zeroed.
  uint8_t silentHalves_ = 3;
  size_t halfSize_ = 0;
  std::atomic<size_t> currentHalf_{0};
  size_t previousHalf_ = 0;

  std::atomic<uint32_t> mixStartTime_{0};
  std::atomic<double> blockStartTime_{0.0};
  std::array<int32_t, kOggLoopSlots> passCounters_{};
  std::atomic<int32_t> mixState_{0};

  double totalTime_ = 0;
  int64_t totalFrames_ = 0;
  int32_t channels_ = 0;
  int32_t rate_ = 0;
  std::vector<std::string> comments_;

  // The format of the link being decoded (a chained file may change it).
  int linkIndex_ = -1;
  int32_t linkChannels_ = 0;
  int32_t linkRate_ = 0;
  // Output decoded but not yet delivered (at most a few frames, more only
  // when a link changes format), and the library's raw samples.
  std::vector<uint8_t> pending_;
  size_t pendingRead_ = 0;
  std::vector<uint8_t> scratch_;
  // Links at a rate other than 44100 and 22050 Hz: the converter, and its
  // input and output of one read.
  std::unique_ptr<TSoundResampler> resampler_;
  std::vector<int16_t> widened_;
  std::vector<int16_t> converted_;

  // The level and the gain control's parameters, written by the window
  // thread while a block may be decoding.
  mutable std::mutex paramLock_;
  int32_t levelCurrent_ = kLevelOne;
  int32_t levelTarget_ = kLevelOne;
  int32_t levelStep_ = 0;
  int32_t typeFactor_ = 255;
  TAGC agc_;

  TEqualizer equalizer_;
  TOggLoopSlots loopSlots_{};
};

}  // namespace kiv
