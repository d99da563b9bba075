// The sound channels and the sound front owned by the engine.
//
// TDSound: the static effect channels, one per device channel but the last,
// each holding one whole decoded sound in a static buffer of its own.
// TSSound: the sixteen streamed channels (music and voices), each a stream
// decoder, mixed in software into one looping streaming buffer that plays
// on the device's last channel.
//
// Each channel keeps a fixed-size record (274 bytes for a static channel,
// 1313 for a streamed one) that describes it and is its saved state. Saved
// records are checked when they are read back: a name length beyond its
// field, a volume or type out of range, a float that is not finite are all
// brought into range rather than trusted.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kiv {

class TStream;
class TDDSD7;
class TDDSDChannel;
class TDDSDGenWave;
class TDDSDWaveData;
class TOggData;
class TOggPlayer;

// Volume types (groups) of channels.
enum : int32_t {
  kSoundTypeBGM = 0,
  kSoundTypeVoice = 1,
  kSoundTypeSE = 2,
};

// The types in use (BGM, VOICE, SE and the thirteen extra groups) and the
// size of the type-volume table.
inline constexpr int32_t kSoundTypeCount = 16;
inline constexpr int32_t kTypeTableSize = 256;

// States of a channel.
enum : int32_t {
  kChannelNoFile = 0,
  kChannelStopped = 1,
  kChannelPlaying = 2,
  kChannelLoopPlaying = 3,
};

// The table entry a channel type selects: any type, from a script or a saved
// record, lands inside the table. Types past the groups in use have entries
// of their own, which the settings leave at 255.
int32_t SoundTypeIndex(int32_t type);

// The file name field of both records: a length byte and up to 127 bytes.
inline constexpr size_t kRecordNameField = 128;
inline constexpr size_t kRecordNameMax = 127;

// The record of a static channel, 274 bytes when stored.
struct TDSoundRecord {
  static constexpr size_t kSize = 274;
  std::string FileName;  // at most 127 bytes
  int32_t Volume = 255;
  uint8_t State = kChannelNoFile;
  int32_t Type = 0;
  int32_t Value = 0;
  uint8_t FromStream = 0;
  int32_t Extra = 0;

  void Write(uint8_t* bytes) const;
  // Reads a stored record, bringing every field into its range.
  void Read(const uint8_t* bytes);
};

// The record of a streamed channel, 1313 bytes when stored.
struct TSSoundRecord {
  static constexpr size_t kSize = 1313;
  static constexpr int32_t kBands = 256;
  std::string FileName;  // at most 127 bytes
  int32_t Volume = 255;
  int32_t FadeMs = 0;
  int32_t SilenceThreshold = 0;
  int32_t SeekMs = 0;
  uint8_t State = kChannelNoFile;
  std::array<float, kBands> BandGains;
  int32_t Type = 0;
  int32_t Value = 0;
  int32_t AGCCeiling = 0;
  float Position = 0;   // seconds
  int32_t AGCRate = 0;  // thousandths
  int32_t AGCGain = 0;
  int32_t AGCThreshold = 0;

  TSSoundRecord() { BandGains.fill(1.0f); }
  void Write(uint8_t* bytes) const;
  // Reads a stored record, bringing every field into its range.
  void Read(const uint8_t* bytes);
};

// The static effect channels. Channel numbers outside 0..count-1 are
// ignored; readers then answer their defaults. Made without a component
// there are no channels (the engine's stand-ins in tests).
class TDSound {
 public:
  // The time a channel must have played before it can start again (ms).
  static constexpr uint32_t kReplayGuardMs = 30;
  // A sound above this many bytes (5 s) counts as long.
  static constexpr int64_t kLongWaveBytes = 882000;

  TDSound();
  // One channel per device channel but the last.
  explicit TDSound(TDDSD7* component);
  virtual ~TDSound();
  TDSound(const TDSound&) = delete;
  TDSound& operator=(const TDSound&) = delete;

  virtual int32_t ChannelCount() const { return count_; }

  bool Load(int32_t channel, const std::string& fileName, int32_t type, bool force, int32_t value);
  // Sounds from the animation player: Stream holds the decoded PCM.
  bool LoadFromStream(int32_t channel, TStream* stream, const std::string& name, int32_t type, bool force);
  // The file's decoded sound in a new static buffer, or nothing.
  std::unique_ptr<TDDSDWaveData> LoadWave(const std::string& fileName);
  void Play(int32_t channel, bool loop, int32_t startMs);
  void Stop(int32_t channel);
  // Takes effect at the channel's next start.
  void SetVolume(int32_t channel, int32_t volume);
  int32_t GetVolume(int32_t channel) const;  // [255]
  int32_t GetState(int32_t channel) const;   // [0]
  void SetType(int32_t channel, int32_t type);
  void SetExtra(int32_t channel, int32_t value);
  void ClearChannel(int32_t channel);
  void ClearAllChannels();
  // Exchanges everything two channels hold (\swap of two "dsnd" objects); a
  // sound that plays goes on playing, now under the other number.
  virtual void SwapChannels(int32_t a, int32_t b);
  void RefreshTypeVolumes();
  void StopAllIfDisabled(bool enabled);
  void SaveState(TStream* stream);
  void LoadState(TStream* stream);
  static bool IsLongWave(const TDDSDWaveData* wave);

  // The type-volume table (written by the sound front).
  void SetTypeVolume(int32_t type, int32_t volume);
  int32_t TypeVolume(int32_t type) const;
  const TDSoundRecord& Record(int32_t channel) const { return records_[size_t(channel)]; }
  int32_t AppliedTypeVolume(int32_t channel) const {
    return Valid(channel) ? appliedTypeVolume_[size_t(channel)] : 255;
  }
  TDDSDWaveData* Wave(int32_t channel) const {
    return Valid(channel) ? waves_[size_t(channel)].get() : nullptr;
  }
  // The device channel of the same number.
  TDDSDChannel* DeviceChannel(int32_t channel) const;
  // The device volume (hundredths of a decibel) of Volume under TypeVolume.
  static int32_t DecibelVolume(int32_t volume, int32_t typeVolume);

 private:
  bool Valid(int32_t channel) const { return channel >= 0 && channel < count_; }

  std::vector<int32_t> appliedTypeVolume_;
  std::vector<uint32_t> lastStart_;
  // Whether the channel started since its sound was loaded: the replay
  // guard holds only after a start, whatever the clock says.
  std::vector<uint8_t> started_;
  TDDSD7* component_ = nullptr;  // not owned
  std::vector<TDSoundRecord> records_;
  std::vector<std::unique_ptr<TDDSDWaveData>> waves_;
  int32_t count_ = 0;
  std::array<int32_t, kTypeTableSize> typeVolumes_{};
};

// The streamed channels. Channel numbers outside 0..count-1 are ignored;
// readers then answer the value in brackets. Made without a component there
// are no channels (the engine's stand-ins in tests).
class TSSound {
 public:
  static constexpr int32_t kMinStreamLength = 16384;
  static constexpr int32_t kMaxStreamLength = 1 << 20;
  // The streaming buffer's size for a StreamLength setting: within
  // 16384 .. 1 MiB, a multiple of 1024.
  static int32_t ClampStreamLength(int64_t length);

  TSSound();
  TSSound(TDDSD7* component, int32_t bufferSize, int32_t count);
  virtual ~TSSound();
  TSSound(const TSSound&) = delete;
  TSSound& operator=(const TSSound&) = delete;

  virtual int32_t ChannelCount() const { return count_; }

  // Raises EOggError when the decoder library refuses the file.
  bool Open(int32_t channel, const std::string& fileName, int32_t type, bool force, int32_t value);
  void Play(int32_t channel, bool loop);
  void Stop(int32_t channel);
  void Pause(int32_t channel);
  void SetVolume(int32_t channel, int32_t volume, int32_t fadeMs);
  int32_t GetVolume(int32_t channel) const;  // [255]
  void Seek(int32_t channel, int32_t ms);
  void SetSilenceSkip(int32_t channel, int32_t threshold);
  void SetType(int32_t channel, int32_t type);
  virtual int32_t GetType(int32_t channel) const;  // [0]
  void SetAGC(int32_t channel, int32_t gain, int32_t rate, int32_t ceiling, int32_t threshold);
  void SetAGCLevel(int32_t channel, int32_t level) { SetAGC(channel, 255, 50, level, 7); }
  void SetEqualizer4(int32_t channel, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t fadeMs);
  void SetEqualizer8(int32_t channel, const std::array<int32_t, 8>& points, int32_t fadeMs);
  virtual int32_t GetState(int32_t channel) const;       // [0]
  int32_t GetMixState(int32_t channel) const;            // [0]
  double GetLevel(int32_t channel, int32_t side) const;  // [0]
  // The position heard, in milliseconds, rounded.
  virtual int32_t GetPositionMs(int32_t channel) const;  // [0]
  int32_t GetDecodeTimeMs(int32_t channel) const;        // [0]
  int32_t GetLengthMs(int32_t channel) const;            // [0]
  std::string GetFileName(int32_t channel) const;        // [empty]

  void SetTypeVolumeApplied(int32_t channel, int32_t volume);
  void SetTypeFactorAll(int32_t volume);
  void RefreshTypeVolumes();
  void SetTypeVolume(int32_t type, int32_t volume);
  int32_t TypeVolume(int32_t type) const;

  void SetStreamEnabled(bool on);
  bool StreamEnabled() const { return enabled_.load(std::memory_order_acquire); }
  // The fill event of the streaming buffer (notification thread).
  void FillStreamBuffer(TDDSDGenWave* wave, TDDSDChannel* channel, uint32_t offset, uint32_t count);
  void GetStreamPosition(uint32_t& playCursor, uint32_t& bufferSize) const;

  void ClearChannel(int32_t channel);
  void ClearAllChannels();
  // Exchanges everything two channels hold (\swap of two "snd" objects).
  virtual void SwapChannels(int32_t a, int32_t b);
  void SaveState(TStream* stream);
  void LoadState(TStream* stream);

  const TSSoundRecord& Record(int32_t channel) const { return records_[size_t(channel)]; }
  TOggData* Decoder(int32_t channel) const {
    return Valid(channel) ? decoders_[size_t(channel)].get() : nullptr;
  }
  TOggPlayer* Player() const { return player_.get(); }
  TDDSDWaveData* StreamWave() const { return wave_.get(); }
  int32_t StreamChannel() const { return streamChannel_; }
  int32_t BufferSize() const { return bufferSize_; }

 private:
  bool Valid(int32_t channel) const { return channel >= 0 && channel < count_; }
  void ApplyAGC(int32_t channel, const TSSoundRecord& record);
  // Restores one channel from its record; may raise EOggError.
  void RestoreChannel(int32_t channel, const TSSoundRecord& record);

  std::atomic<bool> enabled_{false};
  int32_t streamChannel_ = -1;
  TDDSD7* component_ = nullptr;  // not owned
  std::unique_ptr<TDDSDWaveData> wave_;
  std::vector<std::unique_ptr<TOggData>> decoders_;
  std::unique_ptr<TOggPlayer> player_;
  std::vector<TSSoundRecord> records_;
  int32_t count_ = 0;
  int32_t bufferSize_ = 0;
  std::array<int32_t, kTypeTableSize> typeVolumes_{};
};

// The sound front: owns both kinds of channel on one sound component and
// offers what concerns both: clearing, output on and off, the sixteen type
// volumes and the saved sound state. Made without a component it holds no
// channels (the engine's stand-ins in tests derive from it).
class TSound {
 public:
  // The saved block of 15 static and 16 streamed channels.
  static constexpr size_t kStateSize = 15 * TDSoundRecord::kSize + 16 * TSSoundRecord::kSize;

  TSound();
  // The static channels, then the streamed ones (StreamLength is clamped by
  // the streamed half). The component must be initialised first.
  TSound(TDDSD7* component, int32_t streamLength);
  virtual ~TSound();
  TSound(const TSound&) = delete;
  TSound& operator=(const TSound&) = delete;

  // Output on or off (off while the engine is inactive): the stream stops
  // or restarts; static channels stop and stay stopped.
  virtual void SetEnabled(bool enabled);
  // Stops and empties every channel (the engine's reset).
  virtual void ClearAll();
  // The streamed channels; nullptr while there are none.
  virtual TSSound* Streams() { return streams_.get(); }
  // The static effect channels; nullptr while there are none.
  virtual TDSound* Statics() { return statics_.get(); }

  // Writes entry Type of both halves' tables; playing channels take it at
  // the next refresh, play or volume change.
  void SetTypeVolume(int32_t type, int32_t volume);
  void RefreshTypeVolumes();
  // Whether both halves hold Volume for Type.
  bool HasTypeVolume(int32_t type, int32_t volume);

  // The state block: the static records, then the streamed ones.
  void SaveState(TStream* stream);
  // Reads the whole block before touching any channel: a block that ends
  // early is refused (false) and what plays is left as it is.
  bool LoadState(TStream* stream);
  // The size of the block with the current channels.
  size_t StateSize();

  bool Enabled = true;

 private:
  std::unique_ptr<TDSound> statics_;
  std::unique_ptr<TSSound> streams_;
};

}  // namespace kiv
