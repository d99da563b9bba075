// The sound front owned by the engine: every channel of music, voices and
// effects, and whether sound is output at all. So far it has no channels and
// plays nothing.
#pragma once
#include <cstdint>

namespace kiv {

// Volume types (groups) of channels.
enum : int32_t {
  kSoundTypeBGM = 0,
  kSoundTypeVoice = 1,
  kSoundTypeSE = 2,
};

// States of a streamed channel.
enum : int32_t {
  kChannelNoFile = 0,
  kChannelStopped = 1,
  kChannelPlaying = 2,
  kChannelLoopPlaying = 3,
};

// The streamed channels: music and voices. Only the readers the script
// thread uses are here so far; until the channels exist there are none, and
// a channel number outside them answers state 0, position 0 and type 0.
class TSSound {
 public:
  virtual ~TSSound() = default;
  virtual int32_t ChannelCount() const { return 0; }
  virtual int32_t GetState(int32_t /*channel*/) const { return kChannelNoFile; }
  // The play position in milliseconds, rounded.
  virtual int32_t GetPositionMs(int32_t /*channel*/) const { return 0; }
  // The channel's volume type.
  virtual int32_t GetType(int32_t /*channel*/) const { return kSoundTypeBGM; }
  // Exchanges everything two channels hold (\swap of two "snd" objects);
  // does nothing until the channels exist.
  virtual void SwapChannels(int32_t /*a*/, int32_t /*b*/) {}
};

// The static effect channels. Until they exist there are none, and
// exchanging two does nothing.
class TDSound {
 public:
  virtual ~TDSound() = default;
  virtual int32_t ChannelCount() const { return 0; }
  // Exchanges everything two channels hold (\swap of two "dsnd" objects).
  virtual void SwapChannels(int32_t /*a*/, int32_t /*b*/) {}
};

class TSound {
 public:
  virtual ~TSound() = default;
  // Output on or off (off while the engine is inactive). The flag is kept;
  // output follows it once the channels play.
  virtual void SetEnabled(bool enabled) { Enabled = enabled; }
  // Stops and empties every channel; does nothing until the sound channels
  // are built.
  virtual void ClearAll() {}
  // The streamed channels; nullptr while there are none.
  virtual TSSound* Streams() { return nullptr; }
  // The static effect channels; nullptr while there are none.
  virtual TDSound* Statics() { return nullptr; }

  bool Enabled = true;
};

}  // namespace kiv
