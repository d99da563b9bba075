// The sound device component (ddsd7): opening the device, the secondary
// buffers ("waves") and their writes, the notification thread that asks a
// streaming wave for its next half, the playback channels, and the debug
// log and halt every failing device call goes through.
#include "sound/ddsd7.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "sound/SoundTexts.h"

namespace kiv {

// HaltProgram reads the hook each time a halt is due, so a hook set or cleared later applies from
// the next failing call on; ResetDDSDProcessState empties it.
std::function<void()> DDSDHaltHook;

namespace {

// The debug options, process-wide as the reports come from any wave.
std::atomic<bool> gHalt = false;
std::atomic<bool> gDebugFile = false;
std::atomic<bool> gRaise = false;

// Guards gDebugLines and serialises the file writes, so the numbers in "ddsd.debug" rise in the
// order the lines appear, whichever thread reports.
std::mutex gDebugMutex;
int gDebugLines = 0;  // lines written to "ddsd.debug" in this run

void HaltProgram() {
  if (DDSDHaltHook) {
    DDSDHaltHook();
  } else {
    std::exit(1);
  }
}

// The result is cut to 511 characters, since snprintf stops at the size of the array.
std::string Printf(const char* format, auto... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reporting

void TDDSD7::DebugLog(std::string_view text) {
  // The file is written before any raise, so with both options on, the line is in the file by the
  // time EDDSD leaves.
  if (gDebugFile) {
    std::lock_guard lock(gDebugMutex);
    ++gDebugLines;
    // The first line of a run starts the file afresh.
    const std::string line = Printf("debug#%.5d ... ", gDebugLines) + std::string(text) + "\r\n";
    if (gDebugLines == 1)
      platform::WriteGameFile("ddsd.debug", line);
    else
      platform::AppendGameFile("ddsd.debug", line);
  }
  // This throws out of CheckResult and GetChannel before their halt check, so under the raise
  // option a failing call never halts.
  if (gRaise) throw EDDSD(std::string(text));
}

// Zero is success. The result comes back unchanged so callers can test it in a condition: result 5
// with text "Stop" logs "Stop(Error Code(5))".
uint32_t TDDSD7::CheckResult(uint32_t result, std::string_view text) {
  if (result != 0) {
    DebugLog(std::string(text) + Printf("(Error Code(%x))", result));
    if (gHalt) HaltProgram();
  }
  return result;
}

// Only the process-wide flags are cleared; a component's debugOption_ keeps its bits, so its
// DebugOption() can disagree with the flags until SetDebugOption runs again.
void ResetDDSDProcessState() {
  DDSDHaltHook = nullptr;
  gHalt = false;
  gDebugFile = false;
  gRaise = false;
  std::lock_guard lock(gDebugMutex);
  gDebugLines = 0;
}

// The flags are shared by every component, so the last call of any component sets them for all.
void TDDSD7::SetDebugOption(uint32_t options) {
  debugOption_ = options;
  gHalt = (options & dsoHaltOnError) != 0;
  gDebugFile = (options & dsoDebugMessage) != 0;
  gRaise = (options & dsoExceptOnError) != 0;
}

// ---------------------------------------------------------------------------
// The component

std::unique_ptr<platform::TAudioDevice> TDDSD7::OpenDevice() {
  std::string note;
  auto device = platform::TAudioDevice::OpenSdl(&note);
  // Having no sound device is no failure: the dummy driver takes the sound.
  static std::atomic<bool> told = false;
  // The exchange lets only the first note of the process reach stderr; later opens stay silent.
  if (!note.empty() && !told.exchange(true)) std::fprintf(stderr, "kiv: %s\n", note.c_str());
  return device;
}

void TDDSD7::OpenDeviceAhead() {
  platform::TAudioDevice::OpenSdlAhead();
}

bool TDDSD7::InitializeDirectSound() {
  // Destroy runs first, so a second initialisation drops the old channels and device. The channels
  // exist even when the open then fails, but with no device each SetWaveData on them does nothing.
  Destroy();
  for (uint32_t i = 0; i < ChannelCount; ++i) channels_.push_back(std::make_unique<TDDSDChannel>(this));
  device_ = OpenDevice();
  if (!device_) return false;
  SetPrimaryFormat(platform::kAudioOutputRate, 16, true);
  return true;
}

void TDDSD7::SetPrimaryFormat(int32_t rate, int32_t bits, bool stereo) {
  primaryRate_ = rate;
  primaryBits_ = bits;
  primaryStereo_ = stereo;
}

TDDSDChannel* TDDSD7::GetChannel(int32_t n) {
  // Checked against the channels actually made, so before InitializeDirectSound every n is
  // reported.
  if (n >= 0 && static_cast<size_t>(n) < channels_.size()) return channels_[n].get();
  DebugLog(Printf(ddsd_texts::kBadChannel, n, 0, static_cast<int32_t>(ChannelCount) - 1));
  // No device result passes through here, so the halt is done directly rather than through
  // CheckResult.
  if (gHalt) HaltProgram();
  return nullptr;
}

void TDDSD7::Destroy() {
  // Channels first (they stop their buffers), then the device.
  channels_.clear();
  device_.reset();
}

// ---------------------------------------------------------------------------
// Waves

TDDSDGenWave::TDDSDGenWave(TDDSD7* owner, int32_t rate, int32_t bits, bool stereo, uint32_t size,
                           bool streaming)
    : size_(size), owner_(owner), streaming_(streaming) {
  // The format is set even when no buffer follows, so Format() holds the request on a wave without
  // a buffer.
  format_.Rate = rate;
  format_.Channels = stereo ? 2 : 1;
  format_.BitsPerSample = bits;
  // Without an owner or an open device the wave keeps no buffer: Write answers false and channels
  // attach nothing that plays.
  if (!owner || !owner->Initialized()) return;
  uint32_t result = 0;
  buffer_ = owner->Device()->CreateBuffer(format_, size, &result);
  // A non-zero result and a null buffer both count as failure; the reset drops a buffer handed
  // back along with an error.
  if (TDDSD7::CheckResult(result, ddsd_texts::kCreateBufferFailed) != 0 || !buffer_) {
    buffer_.reset();
    return;
  }
  if (streaming) {
    // An odd size loses a byte here: 1001 gives a half of 500, and PollHalf fills the second half
    // as Size() - half, 501 bytes.
    halfSize_ = size / 2;
    notifyThread_ = std::make_unique<TDDSDNotifyThread>(this);
    // The device wakes the thread where a half begins.
    buffer_->SetNotify({0, halfSize_}, [thread = notifyThread_.get()] { thread->Wake(); });
    // Unstarted, the thread only records wakes, and PollHalf must be called directly.
    if (owner->StartNotifyThreads) notifyThread_->Start();
  }
  // A failing SetFrequency is reported with the create text, but the wave keeps its buffer.
  TDDSD7::CheckResult(buffer_->SetFrequency(static_cast<uint32_t>(rate)), ddsd_texts::kCreateBufferFailed);
}

TDDSDGenWave::~TDDSDGenWave() {
  // The device wakes the thread no more, and the thread ends before the
  // buffer it reads goes.
  if (buffer_) buffer_->SetNotify({}, nullptr);
  notifyThread_.reset();
  // No channel keeps playing, or pointing at, a wave that is gone.
  const std::vector<TDDSDChannel*> attached = attached_;
  for (TDDSDChannel* channel : attached) channel->SetWaveData(nullptr);
  if (buffer_) buffer_->Stop();
  buffer_.reset();
}

std::unique_ptr<TDDSDWaveData> TDDSDWaveData::CreateStatic(TDDSD7* owner, int32_t rate, int32_t bits,
                                                           bool stereo, uint32_t size) {
  return std::unique_ptr<TDDSDWaveData>(new TDDSDWaveData(owner, rate, bits, stereo, size, false));
}

std::unique_ptr<TDDSDWaveData> TDDSDWaveData::CreateStream(TDDSD7* owner, int32_t rate, int32_t bits,
                                                           bool stereo, uint32_t size) {
  return std::unique_ptr<TDDSDWaveData>(new TDDSDWaveData(owner, rate, bits, stereo, size, true));
}

bool TDDSDGenWave::Write(const void* data, uint32_t offset, uint32_t count) {
  // A zero count answers false without locking.
  if (!buffer_ || count == 0) return false;
  void* region1 = nullptr;
  void* region2 = nullptr;
  uint32_t bytes1 = 0;
  uint32_t bytes2 = 0;
  if (TDDSD7::CheckResult(buffer_->Lock(offset, count, &region1, &bytes1, &region2, &bytes2),
                          ddsd_texts::kLockFailed) != 0)
    return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The source is read as one run: its first bytes1 go to region1, the next bytes2 to region2.
  std::memcpy(region1, bytes, bytes1);
  if (region2 && bytes2) std::memcpy(region2, bytes + bytes1, bytes2);
  buffer_->Unlock();
  return true;
}

void TDDSDGenWave::SetFillEvent(TDDSDFillEvent event) {
  // The same mutex as Fill, so the event is never swapped mid-call; calling SetFillEvent from
  // inside the fill event would block on it.
  std::lock_guard lock(fillMutex_);
  fill_ = std::move(event);
}

void TDDSDGenWave::Fill(uint32_t offset, uint32_t count) {
  std::lock_guard lock(fillMutex_);
  // channel_ is read atomically because SetWaveData changes it on another thread.
  if (fill_) fill_(this, channel_.load(), offset, count);
}

// ---------------------------------------------------------------------------
// The notification thread

void TDDSDNotifyThread::Start() {
  // A running thread is left alone; after Terminate has joined, Start can run the thread again.
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    terminated_ = false;
  }
  thread_ = std::thread([this] { Execute(); });
}

void TDDSDNotifyThread::Terminate() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  // terminated_ is set under the lock before the notify, so a thread about to wait still sees it
  // and ends.
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TDDSDNotifyThread::Wake() {
  {
    std::lock_guard lock(mutex_);
    // The flag keeps a wake that comes while no one waits; several wakes before the thread runs
    // make one poll.
    woken_ = true;
  }
  wake_.notify_one();
}

void TDDSDNotifyThread::Execute() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return terminated_ || woken_; });
    // Termination is checked first, so a pending poll is dropped when the thread is told to end.
    if (terminated_) break;
    woken_ = false;
    // The lock is let go around the poll, so Wake from the device never waits on a fill event.
    lock.unlock();
    PollHalf();
    lock.lock();
  }
}

void TDDSDNotifyThread::PollHalf() {
  platform::TAudioBuffer* buffer = wave_->Buffer();
  uint32_t play = 0;
  uint32_t write = 0;
  if (buffer) buffer->GetCurrentPosition(&play, &write);
  // Both cursors at 0 count as not yet started, and nothing is filled.
  if (play == 0 && write == 0) return;
  const uint32_t half = wave_->HalfSize();
  uint32_t status = 0;
  if (buffer) buffer->GetStatus(&status);
  const bool playing = (status & platform::kAudioStatusPlaying) != 0;
  // With size 65536 (half 32768): in state 0, play 100 and write 4000 fill 32768 bytes from 32768
  // and go to state 1; later play 33000 and write 36000 fill 0..32767 and go back. Both cursors
  // must be past the middle, strictly.
  if (state_ == 0 && play < half && write < half) {
    if (playing) wave_->Fill(half, wave_->Size() - half);
    // The state moves on even when nothing plays, so that half is skipped, not filled later.
    state_ = 1;
  } else if (state_ == 1 && play > half && write > half) {
    if (playing) wave_->Fill(0, half);
    state_ = 0;
  }
}

// ---------------------------------------------------------------------------
// Channels

TDDSDChannel::~TDDSDChannel() {
  SetWaveData(nullptr);
}

void TDDSDChannel::SetWaveData(TDDSDGenWave* wave) {
  // Attaching the wave already attached does nothing, so it does not stop playback.
  if (!owner_ || !owner_->Initialized() || wave == wave_) return;
  Stop();
  // The wave forgets the channel it no longer plays on.
  if (wave_) {
    std::erase(wave_->attached_, this);
    TDDSDChannel* self = this;
    // channel_ is cleared only while it still names this channel, so a channel that took over the
    // stream keeps it.
    wave_->channel_.compare_exchange_strong(self, nullptr);
  }
  buffer_.reset();
  wave_ = nullptr;
  if (!wave) return;
  buffer_ = wave->SharedBuffer();
  wave->attached_.push_back(this);
  // Only a streaming wave records its channel; a static wave can sit on several channels, all
  // listed in attached_.
  if (wave->Streaming()) wave->channel_ = this;
  streaming_ = wave->Streaming();
  frequency_ = wave->Format().Rate;
  is3D_ = false;
  wave_ = wave;
}

void TDDSDChannel::Play(uint32_t offset, bool looping) {
  if (!buffer_) return;
  // Both calls are reported on their own; Play is tried even after the position fails.
  TDDSD7::CheckResult(buffer_->SetCurrentPosition(offset), "SetCurrentPosition");
  TDDSD7::CheckResult(buffer_->Play(looping), "Play");
}

void TDDSDChannel::PlayLoop() {
  Play(0, true);
}
void TDDSDChannel::PlayFrom(uint32_t offset) {
  Play(offset, false);
}
void TDDSDChannel::PlayLoopFrom(uint32_t offset) {
  Play(offset, true);
}

void TDDSDChannel::Stop() {
  if (buffer_) TDDSD7::CheckResult(buffer_->Stop(), "Stop");
}

void TDDSDChannel::SetVolume(int32_t volume) {
  // The volume is kept without a buffer too, so Volume() answers what was asked.
  volume_ = volume;
  if (buffer_) TDDSD7::CheckResult(buffer_->SetVolume(volume), "SetVolume");
}

void TDDSDChannel::SetPan(int32_t pan) {
  // On a 3D channel the pan is ignored and pan_ keeps its old value.
  if (is3D_) return;
  pan_ = pan;
  if (buffer_) TDDSD7::CheckResult(buffer_->SetPan(pan), "SetPan");
}

uint32_t TDDSDChannel::GetStatus() {
  uint32_t status = 0;
  // 0 both without a buffer and when GetStatus leaves the value as it is.
  if (buffer_) buffer_->GetStatus(&status);
  return status;
}

}  // namespace kiv
