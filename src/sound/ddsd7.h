// ddsd7: the sound device component of the main window, named after the
// DirectSound 7 interface whose place it takes over the platform audio
// device. It holds the sound device with its playback channels, the
// secondary buffers ("waves") the sound layer fills, static (a whole sound)
// or streaming (refilled half by half from a notification thread), and the
// one reporting routine every failing device call goes through.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio.h"

namespace kiv {

class TDDSD7;
class TDDSDChannel;
class TDDSDGenWave;

// The component's debug options (bits of DebugOption).
enum : uint32_t {
  dsoHaltOnError = 1,    // a failing call ends the program
  dsoDebugMessage = 2,   // reports go to "ddsd.debug" in the program folder
  dsoExceptOnError = 4,  // reports raise EDDSD
};

class EDDSD : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends the program when a failing call is reported under the halt option;
// the main window installs its own. Without one the process exits with 1.
extern std::function<void()> DDSDHaltHook;

// Back to the start of a run: no halt hook, no debug options, and the next
// line of "ddsd.debug" numbered 1 (it starts the file afresh).
void ResetDDSDProcessState();

// Fill event of a streaming wave: Count bytes from Offset are to be written
// (with Write); called on the notification thread.
using TDDSDFillEvent =
    std::function<void(TDDSDGenWave* sender, TDDSDChannel* channel, uint32_t offset, uint32_t count)>;

// Has the half of a streaming wave that playback has left refilled. The
// thread sleeps until the device wakes it: when playback passes the start
// or the middle of the buffer, and when the wave starts to play or its
// cursor is set (the buffer's notification positions); then it polls the
// cursors once. A wave that is not playing wakes it never.
class TDDSDNotifyThread {
 public:
  explicit TDDSDNotifyThread(TDDSDGenWave* wave) : wave_(wave) {}
  ~TDDSDNotifyThread() { Terminate(); }
  TDDSDNotifyThread(const TDDSDNotifyThread&) = delete;
  TDDSDNotifyThread& operator=(const TDDSDNotifyThread&) = delete;

  void Start();
  // Stops the thread and waits for it to end.
  void Terminate();
  // Has the thread poll once more (a poll asked for while one runs is not
  // lost). Any thread may call it.
  void Wake();
  // One poll: reads the cursors and calls the fill event for the half that
  // playback has just left (only while the wave plays).
  void PollHalf();
  // The next half to fill: false the second, true the first.
  bool FillFirstNext() const { return state_ == 1; }

 private:
  void Execute();

  TDDSDGenWave* wave_;  // not owned
  int state_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool terminated_ = false;
  bool woken_ = false;  // a poll is due
};

// One secondary buffer.
class TDDSDGenWave {
 public:
  virtual ~TDDSDGenWave();
  TDDSDGenWave(const TDDSDGenWave&) = delete;
  TDDSDGenWave& operator=(const TDDSDGenWave&) = delete;

  // Copies Count bytes into the buffer from Offset, wrapping round its end;
  // false when there is no buffer or the lock fails.
  bool Write(const void* data, uint32_t offset, uint32_t count);

  // The fill event of a streaming wave (may be changed while it plays).
  void SetFillEvent(TDDSDFillEvent event);
  // Calls the fill event when one is set.
  void Fill(uint32_t offset, uint32_t count);

  // The device buffer; nullptr when none could be made.
  platform::TAudioBuffer* Buffer() const { return buffer_.get(); }
  const std::shared_ptr<platform::TAudioBuffer>& SharedBuffer() const { return buffer_; }
  const platform::TAudioFormat& Format() const { return format_; }
  uint32_t Size() const { return size_; }
  TDDSD7* Owner() const { return owner_; }
  bool Streaming() const { return streaming_; }
  uint32_t HalfSize() const { return halfSize_; }
  // The channel a streaming wave plays on (nullptr when none).
  TDDSDChannel* Channel() const { return channel_; }
  TDDSDNotifyThread* NotifyThread() const { return notifyThread_.get(); }

 protected:
  TDDSDGenWave(TDDSD7* owner, int32_t rate, int32_t bits, bool stereo, uint32_t size, bool streaming);

 private:
  friend class TDDSDChannel;

  std::shared_ptr<platform::TAudioBuffer> buffer_;
  platform::TAudioFormat format_;
  uint32_t size_;
  TDDSD7* owner_;  // not owned
  bool streaming_;
  uint32_t halfSize_ = 0;
  std::unique_ptr<TDDSDNotifyThread> notifyThread_;
  std::mutex fillMutex_;
  TDDSDFillEvent fill_;
  std::atomic<TDDSDChannel*> channel_ = nullptr;
  // Every channel the wave is attached to, detached when the wave goes.
  std::vector<TDDSDChannel*> attached_;
};

class TDDSDWaveData : public TDDSDGenWave {
 public:
  // A buffer holding a whole sound. The wave exists also when the buffer
  // could not be made (then Buffer() is nullptr and nothing plays).
  static std::unique_ptr<TDDSDWaveData> CreateStatic(TDDSD7* owner, int32_t rate, int32_t bits, bool stereo,
                                                     uint32_t size);
  // A buffer refilled half by half while it plays looping; its notification
  // thread starts with it.
  static std::unique_ptr<TDDSDWaveData> CreateStream(TDDSD7* owner, int32_t rate, int32_t bits, bool stereo,
                                                     uint32_t size);

 private:
  using TDDSDGenWave::TDDSDGenWave;
};

// One playback channel: plays the buffer of the wave attached to it.
class TDDSDChannel {
 public:
  explicit TDDSDChannel(TDDSD7* owner) : owner_(owner) {}
  ~TDDSDChannel();
  TDDSDChannel(const TDDSDChannel&) = delete;
  TDDSDChannel& operator=(const TDDSDChannel&) = delete;

  // Attaches a wave (nullptr detaches): the channel stops and plays the
  // wave's own buffer from then on. The buffer stays the wave's.
  void SetWaveData(TDDSDGenWave* wave);
  void PlayLoop();
  void PlayFrom(uint32_t offset);
  void PlayLoopFrom(uint32_t offset);
  void Stop();
  // Hundredths of a decibel, -10000 (silent) .. 0.
  void SetVolume(int32_t volume);
  // -10000 (left only) .. 10000 (right only); not for 3D channels.
  void SetPan(int32_t pan);
  // The buffer's status bits (1 playing, 4 looping); 0 without a buffer.
  uint32_t GetStatus();

  TDDSDGenWave* WaveData() const { return wave_; }
  platform::TAudioBuffer* Buffer() const { return buffer_.get(); }
  bool Is3D() const { return is3D_; }
  int32_t Pan() const { return pan_; }
  int32_t Frequency() const { return frequency_; }
  int32_t Volume() const { return volume_; }
  bool Streaming() const { return streaming_; }

 private:
  friend class TDDSDGenWave;
  void Play(uint32_t offset, bool looping);

  std::shared_ptr<platform::TAudioBuffer> buffer_;
  bool is3D_ = false;
  TDDSD7* owner_;  // not owned
  int32_t pan_ = 0;
  int32_t frequency_ = 0;
  int32_t volume_ = 0;
  TDDSDGenWave* wave_ = nullptr;  // not owned
  bool streaming_ = false;
};

class TDDSD7 {
 public:
  TDDSD7() = default;
  virtual ~TDDSD7() { Destroy(); }
  TDDSD7(const TDDSD7&) = delete;
  TDDSD7& operator=(const TDDSD7&) = delete;

  bool Use3D = false;
  uint32_t ChannelCount = 8;
  bool StickyFocus = true;
  // Streaming waves start their notification thread; off, the thread is
  // made but not started, and PollHalf is called by hand (tests).
  bool StartNotifyThreads = true;

  uint32_t DebugOption() const { return debugOption_; }
  // Sets the process-wide halt, debug-file and raise flags as well.
  void SetDebugOption(uint32_t options);

  // Opens the sound device; false only when none, not even SDL's dummy
  // driver, can be opened.
  bool Initialize() { return InitializeDirectSound(); }
  // Starts opening the sound device on a thread of its own; the next
  // component's Initialize takes it.
  static void OpenDeviceAhead();
  bool InitializeDirectSound();
  // The output format. The mixer always outputs 44100 Hz 16-bit stereo and
  // converts every buffer to it, so this only records what was asked.
  void SetPrimaryFormat(int32_t rate, int32_t bits, bool stereo);
  // Channel N, or nullptr (reported) outside 0..ChannelCount-1.
  TDDSDChannel* GetChannel(int32_t n);
  // Frees the channels and closes the device.
  void Destroy();

  bool Initialized() const { return device_ != nullptr; }
  platform::TAudioDevice* Device() const { return device_.get(); }
  int32_t PrimaryRate() const { return primaryRate_; }

  // For a non-zero Result reports Text + "(Error Code(%x))"; answers Result.
  static uint32_t CheckResult(uint32_t result, std::string_view text);
  // Writes Text to "ddsd.debug" under the debug-file option and raises EDDSD
  // with it under the raise option.
  static void DebugLog(std::string_view text);

 protected:
  // The device Initialize opens: SDL audio (or SDL's dummy driver).
  virtual std::unique_ptr<platform::TAudioDevice> OpenDevice();

 private:
  uint32_t debugOption_ = 0;
  std::unique_ptr<platform::TAudioDevice> device_;
  std::vector<std::unique_ptr<TDDSDChannel>> channels_;
  int32_t primaryRate_ = 0;
  int32_t primaryBits_ = 0;
  bool primaryStereo_ = false;
};

}  // namespace kiv
