// The sound device: secondary buffers in the manner of DirectSound, mixed in
// software into one 44100 Hz 16-bit stereo output. A buffer holds PCM of its
// own format (8 or 16 bits, mono or stereo, any rate); it plays once or
// looping from a play cursor, at a volume in hundredths of a decibel, a pan
// and a frequency of its own. The output goes to SDL audio (whatever driver
// SDL finds), or to SDL's dummy driver when no device opens, or nowhere: a
// manual device is rendered by hand (tests, benchmarks).
//
// Threads: a buffer's samples are guarded by its own mutex, held from Lock to
// Unlock and while the mixer reads them; its playing state by a second one.
// Any thread may call any operation.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kiv::platform {

// Result codes of the buffer operations (0 is success).
enum : uint32_t {
  kAudioOk = 0,
  kAudioInvalidParam = 0x80070057,
  kAudioOutOfMemory = 0x8007000E,
  kAudioNotLocked = 0x88780032,  // unlock without a lock
  kAudioNoDevice = 0x88780078,
};

// Status bits of a buffer.
enum : uint32_t {
  kAudioStatusPlaying = 1,
  kAudioStatusLooping = 4,
};

// Volume range in hundredths of a decibel; the lowest is silence.
inline constexpr int32_t kAudioVolumeMin = -10000;
inline constexpr int32_t kAudioVolumeMax = 0;
inline constexpr int32_t kAudioPanLeft = -10000;
inline constexpr int32_t kAudioPanRight = 10000;
// Buffer sizes a buffer may have, in bytes.
inline constexpr uint32_t kAudioMinBufferBytes = 4;
inline constexpr uint32_t kAudioMaxBufferBytes = 0x0FFFFFFF;
// The output format.
inline constexpr int32_t kAudioOutputRate = 44100;

struct TAudioFormat {
  int32_t Rate = kAudioOutputRate;
  int32_t Channels = 2;        // 1 or 2
  int32_t BitsPerSample = 16;  // 8 (unsigned) or 16 (signed)
  int32_t BlockAlign() const { return Channels * BitsPerSample / 8; }
};

// The amplitude factor of a volume in hundredths of a decibel: 10^(v/2000),
// 0 at the lowest volume.
double AudioVolumeGain(int32_t volume);

class TAudioDevice;

// One secondary buffer.
class TAudioBuffer {
 public:
  TAudioBuffer(const TAudioFormat& format, uint32_t size);
  TAudioBuffer(const TAudioBuffer&) = delete;
  TAudioBuffer& operator=(const TAudioBuffer&) = delete;

  const TAudioFormat& Format() const { return format_; }
  uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }

  // Locks Count bytes from Offset: the first region runs to the end of the
  // buffer at most, the second (size 0 when there is none) continues from
  // the start. The samples stay locked, also against the mixer, until
  // Unlock; Count 0 or above the size, or an Offset outside, is refused.
  uint32_t Lock(uint32_t offset, uint32_t count, void** region1, uint32_t* bytes1, void** region2,
                uint32_t* bytes2);
  uint32_t Unlock();

  uint32_t Play(bool looping);
  uint32_t Stop();
  uint32_t SetCurrentPosition(uint32_t offset);
  // The play cursor (next byte the mixer takes) and the write cursor (the
  // first byte it is safe to write: one mixing period ahead while playing).
  uint32_t GetCurrentPosition(uint32_t* play, uint32_t* write);
  uint32_t GetStatus(uint32_t* status);
  uint32_t SetVolume(int32_t volume);
  int32_t Volume();
  uint32_t SetPan(int32_t pan);
  int32_t Pan();
  uint32_t SetFrequency(uint32_t rate);
  uint32_t Frequency();

  // Notification positions (byte offsets into the buffer): Notify is called
  // when the play cursor passes one of them (the byte there has been
  // played), and when the buffer starts to play or its cursor is set, so
  // that whoever refills it can sleep until then. It is called on the
  // mixing thread (or the caller's), holding none of the buffer's locks but
  // the notification's own: it must only wake someone. Replacing it waits
  // for a call in progress to end. Null or no offsets: no notifications.
  void SetNotify(const std::vector<uint32_t>& offsets, std::function<void()> notify);

 private:
  friend class TAudioDevice;
  struct TMixed {
    bool Wrote = false;   // Mix holds the buffer's sound (it played audibly)
    bool Notify = false;  // the cursor passed a notification position
  };
  // Adds the buffer's sound to Frames stereo frames of Mix, or stores it
  // there when Store (Mix holds nothing yet; the frames after a buffer that
  // ends are then set to silence), and advances the play cursor; the caller
  // holds no lock of the buffer. A silent buffer only moves its cursor and
  // leaves Mix as it is.
  TMixed MixInto(int32_t* mix, size_t frames, bool store);
  void CallNotify();
  void UpdateGains();

  const TAudioFormat format_;
  std::vector<uint8_t> data_;
  std::mutex dataMutex_;              // the samples, from Lock to Unlock and while mixed
  std::atomic<bool> locked_ = false;  // set while dataMutex_ is held by a Lock

  std::mutex stateMutex_;  // everything below; written under it
  // Also read by the mixer without the lock, to pass a stopped buffer by.
  std::atomic<bool> playing_ = false;
  bool looping_ = false;
  uint64_t position_ = 0;  // frames << 32 (fixed point, for any frequency)
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  int32_t gainL_ = 65536, gainR_ = 65536;  // of volume_ and pan_, in 1/65536
  uint32_t frequency_;
  std::vector<uint64_t> notifyFrames_;  // the notification positions, in frames

  std::mutex notifyMutex_;  // the notification, also while it is called
  std::function<void()> notify_;
};

// The mixer and its output. Buffers are made by the device and mixed as long
// as they play and someone holds them.
class TAudioDevice {
 public:
  // Frames mixed per period (10 ms at 44100 Hz), the write cursor's lead.
  static constexpr size_t kPeriodFrames = 441;
  // Frames SDL's device takes per call of the mixer: 23 ms at 44100 Hz,
  // under the 30 ms of latency a player does not notice, and half the
  // wake-ups of 512 (43 a second). A size between this and 2048 is no
  // power of two: SDL's dummy driver then takes sound slower than real
  // time, so waits on sound would run long when no device opens.
  static constexpr int kDeviceFrames = 1024;

  virtual ~TAudioDevice();
  TAudioDevice(const TAudioDevice&) = delete;
  TAudioDevice& operator=(const TAudioDevice&) = delete;

  // Opens SDL audio at 44100 Hz, 16-bit stereo. When no device opens, or the
  // machine has nowhere to play sound (sound_output_places.h), opens SDL's
  // dummy driver instead (which consumes sound at real time) and says so in
  // Note; nullptr (with Note set) only when even that fails.
  // When OpenSdlAhead started an opening before, takes what that opened
  // (waiting for it to finish) instead.
  static std::unique_ptr<TAudioDevice> OpenSdl(std::string* note = nullptr);
  // Starts opening SDL audio as OpenSdl would, on a thread of its own, so
  // that the next OpenSdl finds the device ready: probing the drivers (and
  // giving up on those without a device) takes tens of milliseconds. Does
  // nothing while an earlier opening waits to be taken. The caller keeps
  // SDL's other subsystems from starting or stopping meanwhile.
  static void OpenSdlAhead();
  // A device without output, rendered by hand with Render.
  static std::unique_ptr<TAudioDevice> CreateManual();

  // A new buffer; Result gets kAudioInvalidParam for a size outside
  // kAudioMinBufferBytes..kAudioMaxBufferBytes or a format other than 8 or
  // 16 bits, mono or stereo, 100..200000 Hz.
  std::shared_ptr<TAudioBuffer> CreateBuffer(const TAudioFormat& format, uint32_t size, uint32_t* result);
  // Mixes Frames stereo frames of every playing buffer into Out (interleaved
  // left, right), clamped to 16 bits. The SDL callback calls it; a manual
  // device is driven by it.
  void Render(int16_t* out, size_t frames);

  // The name of the SDL driver that plays ("manual" for none).
  const std::string& DriverName() const { return driver_; }

 protected:
  TAudioDevice() = default;
  std::string driver_ = "manual";

 private:
  std::mutex buffersMutex_;
  std::vector<std::weak_ptr<TAudioBuffer>> buffers_;
  std::vector<std::shared_ptr<TAudioBuffer>> mixing_;  // the mixer's own list
  std::vector<int32_t> mix_;
  std::mutex renderMutex_;  // one Render at a time
};

}  // namespace kiv::platform
