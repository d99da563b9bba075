#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <optional>

#include "platform/sound_output_places.h"

namespace kiv::platform {

double AudioVolumeGain(int32_t volume) {
  if (volume <= kAudioVolumeMin) return 0.0;
  if (volume >= kAudioVolumeMax) return 1.0;
  return std::pow(10.0, volume / 2000.0);
}

// ---------------------------------------------------------------------------
// Buffers

TAudioBuffer::TAudioBuffer(const TAudioFormat& format, uint32_t size)
    : format_(format), data_(size, format.BitsPerSample == 8 ? 0x80 : 0), frequency_(format.Rate) {}

uint32_t TAudioBuffer::Lock(uint32_t offset, uint32_t count, void** region1, uint32_t* bytes1, void** region2,
                            uint32_t* bytes2) {
  const uint32_t size = Size();
  if (!region1 || !bytes1 || count == 0 || count > size || offset >= size) return kAudioInvalidParam;
  dataMutex_.lock();
  locked_ = true;
  const uint32_t first = std::min(count, size - offset);
  *region1 = data_.data() + offset;
  *bytes1 = first;
  if (region2) *region2 = first < count ? data_.data() : nullptr;
  if (bytes2) *bytes2 = count - first;
  return kAudioOk;
}

uint32_t TAudioBuffer::Unlock() {
  if (!locked_.exchange(false)) return kAudioNotLocked;
  dataMutex_.unlock();
  return kAudioOk;
}

uint32_t TAudioBuffer::Play(bool looping) {
  {
    std::lock_guard lock(stateMutex_);
    looping_ = looping;
    playing_ = true;
  }
  CallNotify();
  return kAudioOk;
}

uint32_t TAudioBuffer::Stop() {
  std::lock_guard lock(stateMutex_);
  playing_ = false;
  return kAudioOk;
}

uint32_t TAudioBuffer::SetCurrentPosition(uint32_t offset) {
  if (offset >= Size()) return kAudioInvalidParam;
  {
    std::lock_guard lock(stateMutex_);
    position_ = static_cast<uint64_t>(offset / format_.BlockAlign()) << 32;
  }
  CallNotify();
  return kAudioOk;
}

uint32_t TAudioBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  const uint32_t align = format_.BlockAlign();
  const uint64_t frames = Size() / align;
  std::lock_guard lock(stateMutex_);
  const uint64_t at = frames ? (position_ >> 32) % frames : 0;
  uint64_t ahead = at;
  if (playing_ && frames) {
    ahead =
        (at + TAudioDevice::kPeriodFrames * static_cast<uint64_t>(frequency_) / kAudioOutputRate) % frames;
  }
  if (play) *play = static_cast<uint32_t>(at * align);
  if (write) *write = static_cast<uint32_t>(ahead * align);
  return kAudioOk;
}

uint32_t TAudioBuffer::GetStatus(uint32_t* status) {
  if (!status) return kAudioInvalidParam;
  std::lock_guard lock(stateMutex_);
  *status = playing_ ? (kAudioStatusPlaying | (looping_ ? kAudioStatusLooping : 0u)) : 0u;
  return kAudioOk;
}

uint32_t TAudioBuffer::SetVolume(int32_t volume) {
  if (volume < kAudioVolumeMin || volume > kAudioVolumeMax) return kAudioInvalidParam;
  std::lock_guard lock(stateMutex_);
  volume_ = volume;
  UpdateGains();
  return kAudioOk;
}

int32_t TAudioBuffer::Volume() {
  std::lock_guard lock(stateMutex_);
  return volume_;
}

uint32_t TAudioBuffer::SetPan(int32_t pan) {
  if (pan < kAudioPanLeft || pan > kAudioPanRight) return kAudioInvalidParam;
  std::lock_guard lock(stateMutex_);
  pan_ = pan;
  UpdateGains();
  return kAudioOk;
}

int32_t TAudioBuffer::Pan() {
  std::lock_guard lock(stateMutex_);
  return pan_;
}

uint32_t TAudioBuffer::SetFrequency(uint32_t rate) {
  // 0 puts the buffer's own rate back.
  if (rate != 0 && (rate < 100 || rate > 200000)) return kAudioInvalidParam;
  std::lock_guard lock(stateMutex_);
  frequency_ = rate ? rate : static_cast<uint32_t>(format_.Rate);
  return kAudioOk;
}

uint32_t TAudioBuffer::Frequency() {
  std::lock_guard lock(stateMutex_);
  return frequency_;
}

void TAudioBuffer::SetNotify(const std::vector<uint32_t>& offsets, std::function<void()> notify) {
  std::vector<uint64_t> frames;
  if (notify)
    for (uint32_t offset : offsets)
      if (offset < Size()) frames.push_back(offset / format_.BlockAlign());
  std::lock_guard call(notifyMutex_);
  std::lock_guard state(stateMutex_);
  notifyFrames_ = std::move(frames);
  notify_ = notifyFrames_.empty() ? nullptr : std::move(notify);
}

void TAudioBuffer::CallNotify() {
  std::lock_guard lock(notifyMutex_);
  if (notify_) notify_();
}

namespace {

// Gains in 1/65536: one for each output side.
void PanGains(int32_t volume, int32_t pan, int32_t* left, int32_t* right) {
  const double gain = AudioVolumeGain(volume);
  // A pan towards one side lowers the other by as many hundredths of a
  // decibel.
  const double l = gain * (pan > 0 ? AudioVolumeGain(-pan) : 1.0);
  const double r = gain * (pan < 0 ? AudioVolumeGain(pan) : 1.0);
  *left = static_cast<int32_t>(std::lround(l * 65536.0));
  *right = static_cast<int32_t>(std::lround(r * 65536.0));
}

// One output frame's step through a buffer played at the output rate.
constexpr uint64_t kWholeFrame = uint64_t{1} << 32;

// The frame's two sides as 16-bit samples (a mono frame gives both the same).
template <int Bits, int Channels>
inline void ReadFrame(const uint8_t* data, uint64_t frame, int32_t* left, int32_t* right) {
  if constexpr (Bits == 16) {
    const uint8_t* p = data + frame * 2 * Channels;
    *left = static_cast<int16_t>(p[0] | (p[1] << 8));
    *right = Channels == 2 ? static_cast<int16_t>(p[2] | (p[3] << 8)) : *left;
  } else {
    const uint8_t* p = data + frame * Channels;
    *left = (p[0] - 128) << 8;
    *right = Channels == 2 ? (p[1] - 128) << 8 : *left;
  }
}

inline int32_t Scaled(int32_t sample, int32_t gain) {
  return static_cast<int32_t>((static_cast<int64_t>(sample) * gain) >> 16);
}

// One output frame: stored when Store (the first sound of the period),
// added otherwise.
template <bool Store>
inline void PutFrame(int32_t* frame, int32_t left, int32_t right, int32_t gainL, int32_t gainR) {
  if constexpr (Store) {
    frame[0] = Scaled(left, gainL);
    frame[1] = Scaled(right, gainR);
  } else {
    frame[0] += Scaled(left, gainL);
    frame[1] += Scaled(right, gainR);
  }
}

// Frames N..N+Count of Data, read frame by frame with no interpolation (the
// buffer plays at the output rate from a whole frame), into Mix. One tight
// loop the compiler can widen.
template <int Bits, int Channels, bool Store>
void MixRun(const uint8_t* data, uint64_t first, size_t count, int32_t gainL, int32_t gainR, int32_t* mix) {
  for (size_t i = 0; i < count; ++i) {
    int32_t l, r;
    ReadFrame<Bits, Channels>(data, first + i, &l, &r);
    PutFrame<Store>(mix + 2 * i, l, r, gainL, gainR);
  }
}

// Mixes from Position (frames << 32) by Step per output frame, linearly
// between neighbouring frames; answers false when a buffer played once ran
// out (Position is then past the end, and a storing mix has set the rest of
// Mix to silence). Stretches that play whole frames at the output rate are
// mixed as runs up to the buffer's end; the sums are the same as frame by
// frame, where such a frame takes its sample as it is.
template <int Bits, int Channels, bool Store>
bool MixFrames(const uint8_t* data, uint64_t frames, bool looping, uint64_t& position, uint64_t step,
               int32_t gainL, int32_t gainR, int32_t* mix, size_t count) {
  const uint64_t end = frames << 32;
  size_t i = 0;
  while (i < count) {
    if (position >= end) {
      if (!looping) {
        if constexpr (Store) std::fill(mix + 2 * i, mix + 2 * count, 0);
        return false;
      }
      position %= end;
    }
    const uint64_t at = position >> 32;
    if (step == kWholeFrame && (position & 0xFFFFFFFFu) == 0) {
      const size_t run = static_cast<size_t>(std::min<uint64_t>(count - i, frames - at));
      MixRun<Bits, Channels, Store>(data, at, run, gainL, gainR, mix + 2 * i);
      position += static_cast<uint64_t>(run) << 32;
      i += run;
      continue;
    }
    const int32_t frac = static_cast<int32_t>((position & 0xFFFFFFFFu) >> 16);  // 0..65535
    int32_t l0, r0;
    ReadFrame<Bits, Channels>(data, at, &l0, &r0);
    int32_t l = l0, r = r0;
    if (frac != 0) {
      uint64_t next = at + 1;
      if (next >= frames) next = looping ? 0 : at;
      int32_t l1, r1;
      ReadFrame<Bits, Channels>(data, next, &l1, &r1);
      l = l0 + static_cast<int32_t>((static_cast<int64_t>(l1 - l0) * frac) >> 16);
      r = r0 + static_cast<int32_t>((static_cast<int64_t>(r1 - r0) * frac) >> 16);
    }
    PutFrame<Store>(mix + 2 * i, l, r, gainL, gainR);
    position += step;
    ++i;
  }
  return true;
}

// Advances Position as MixFrames would over Count frames without reading a
// sample: for a buffer that plays silently. False as MixFrames.
bool SkipFrames(uint64_t frames, bool looping, uint64_t& position, uint64_t step, size_t count) {
  if (count == 0) return true;
  const uint64_t end = frames << 32;
  // The cursor before the last frame, within the buffer, then that frame's
  // step; a buffer played once ends when any cursor before a frame is past
  // its end (the cursors only grow there).
  const unsigned __int128 last = static_cast<unsigned __int128>(position) +
                                 static_cast<unsigned __int128>(count - 1) * step;
  if (!looping) {
    if (last >= end) {
      position = static_cast<uint64_t>(std::min<unsigned __int128>(last, end));
      return false;
    }
    position = static_cast<uint64_t>(last) + step;
    return true;
  }
  position = static_cast<uint64_t>(last % end) + step;
  return true;
}

template <int Bits, int Channels>
bool MixFormat(bool store, const uint8_t* data, uint64_t frames, bool looping, uint64_t& position,
               uint64_t step, int32_t gainL, int32_t gainR, int32_t* mix, size_t count) {
  return store ? MixFrames<Bits, Channels, true>(data, frames, looping, position, step, gainL, gainR, mix, count)
               : MixFrames<Bits, Channels, false>(data, frames, looping, position, step, gainL, gainR, mix,
                                                  count);
}

}  // namespace

void TAudioBuffer::UpdateGains() {
  PanGains(volume_, pan_, &gainL_, &gainR_);
}

TAudioBuffer::TMixed TAudioBuffer::MixInto(int32_t* mix, size_t count, bool store) {
  // A stopped buffer costs no lock (Play sets the flag before it returns).
  if (!playing_.load(std::memory_order_acquire)) return {};
  std::lock_guard data(dataMutex_);
  std::lock_guard state(stateMutex_);
  if (!playing_) return {};
  const uint64_t frames = data_.size() / format_.BlockAlign();
  if (frames == 0) {
    playing_ = false;
    return {};
  }
  const uint64_t step = (static_cast<uint64_t>(frequency_) << 32) / kAudioOutputRate;
  const uint64_t end = frames << 32;
  const uint64_t before = position_ % end;
  bool going = true;
  TMixed mixed;
  if (gainL_ == 0 && gainR_ == 0) {
    // Silent: only the cursor moves.
    going = SkipFrames(frames, looping_, position_, step, count);
  } else {
    const uint8_t* bytes = data_.data();
    const int kind = format_.BitsPerSample * 10 + format_.Channels;
    switch (kind) {
      case 162:
        going = MixFormat<16, 2>(store, bytes, frames, looping_, position_, step, gainL_, gainR_, mix, count);
        break;
      case 161:
        going = MixFormat<16, 1>(store, bytes, frames, looping_, position_, step, gainL_, gainR_, mix, count);
        break;
      case 82:
        going = MixFormat<8, 2>(store, bytes, frames, looping_, position_, step, gainL_, gainR_, mix, count);
        break;
      default:
        going = MixFormat<8, 1>(store, bytes, frames, looping_, position_, step, gainL_, gainR_, mix, count);
        break;
    }
    mixed.Wrote = true;
  }
  if (!going || (!looping_ && position_ >= (frames << 32))) {
    // A buffer played once stops at its end, its cursor back at the start.
    playing_ = false;
    position_ = 0;
  }
  // A position is passed when the cursor went from at or before it to
  // beyond it (round the end of a looping buffer).
  const uint64_t advance = static_cast<uint64_t>(count) * step;
  for (uint64_t at : notifyFrames_) {
    uint64_t distance = (at << 32) >= before ? (at << 32) - before : (at << 32) + end - before;
    if (advance > distance) {
      mixed.Notify = true;
      break;
    }
  }
  return mixed;
}

// ---------------------------------------------------------------------------
// The device

TAudioDevice::~TAudioDevice() = default;

std::unique_ptr<TAudioDevice> TAudioDevice::CreateManual() {
  return std::unique_ptr<TAudioDevice>(new TAudioDevice());
}

std::shared_ptr<TAudioBuffer> TAudioDevice::CreateBuffer(const TAudioFormat& format, uint32_t size,
                                                         uint32_t* result) {
  const bool formatOk = (format.BitsPerSample == 8 || format.BitsPerSample == 16) &&
                        (format.Channels == 1 || format.Channels == 2) && format.Rate >= 100 &&
                        format.Rate <= 200000;
  if (!formatOk || size < kAudioMinBufferBytes || size > kAudioMaxBufferBytes) {
    if (result) *result = kAudioInvalidParam;
    return nullptr;
  }
  std::shared_ptr<TAudioBuffer> buffer;
  try {
    buffer = std::make_shared<TAudioBuffer>(format, size);
  } catch (const std::bad_alloc&) {
    if (result) *result = kAudioOutOfMemory;
    return nullptr;
  }
  {
    std::lock_guard lock(buffersMutex_);
    std::erase_if(buffers_, [](const std::weak_ptr<TAudioBuffer>& b) { return b.expired(); });
    buffers_.push_back(buffer);
  }
  if (result) *result = kAudioOk;
  return buffer;
}

void TAudioDevice::Render(int16_t* out, size_t frames) {
  std::lock_guard render(renderMutex_);
  {
    std::lock_guard lock(buffersMutex_);
    mixing_.clear();
    for (const auto& weak : buffers_) {
      if (auto buffer = weak.lock()) mixing_.push_back(std::move(buffer));
    }
  }
  if (mix_.size() < frames * 2) mix_.resize(frames * 2);
  // The first buffer heard stores its sound, the others add theirs: the mix
  // is never cleared first, and a period where nothing is heard touches
  // only the output.
  bool heard = false;
  for (const auto& buffer : mixing_) {
    const TAudioBuffer::TMixed mixed = buffer->MixInto(mix_.data(), frames, !heard);
    heard = heard || mixed.Wrote;
    if (mixed.Notify) buffer->CallNotify();
  }
  if (!heard) {
    std::fill(out, out + frames * 2, int16_t{0});
  } else {
    const int32_t* mix = mix_.data();
    for (size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
  }
  mixing_.clear();
}

// ---------------------------------------------------------------------------
// SDL output

namespace {

class TSdlAudioDevice final : public TAudioDevice {
 public:
  ~TSdlAudioDevice() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (ownDriver_) {
      SDL_AudioQuit();
    } else if (subsystem_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

  // Opens the default device of whatever driver SDL picks.
  bool OpenDefault(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *error = SDL_GetError();
      return false;
    }
    subsystem_ = true;
    if (Open()) return true;
    *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }

  // Opens SDL's dummy driver, which takes the sound at real time.
  bool OpenDummy() {
    if (SDL_AudioInit("dummy") != 0) return false;
    ownDriver_ = true;
    return Open();
  }

 private:
  bool Open() {
    SDL_AudioSpec want{};
    want.freq = kAudioOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    const char* name = SDL_GetCurrentAudioDriver();
    driver_ = name ? name : "";
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  static void SDLCALL Callback(void* self, Uint8* stream, int length) {
    static_cast<TSdlAudioDevice*>(self)->Render(reinterpret_cast<int16_t*>(stream),
                                                static_cast<size_t>(length) / 4);
  }

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  bool ownDriver_ = false;
};

// Opens the default device, else SDL's dummy driver (saying why in Note).
// A machine with nowhere to play sound goes to the dummy driver at once.
std::unique_ptr<TAudioDevice> OpenSdlNow(std::string* note) {
  std::string error = "no sound server, sound card or sound settings found";
  if (MayHaveSoundOutput(SoundPlacesOfThisMachine())) {
    auto device = std::make_unique<TSdlAudioDevice>();
    if (device->OpenDefault(&error)) return device;
  }
  auto dummy = std::make_unique<TSdlAudioDevice>();
  if (dummy->OpenDummy()) {
    if (note) *note = "no sound device (" + error + "); sound goes to SDL's dummy driver";
    return dummy;
  }
  if (note) *note = "no sound device (" + error + "), not even SDL's dummy driver: " + SDL_GetError();
  return nullptr;
}

// An opening started by OpenSdlAhead and not yet taken. One left untaken at
// the program's end is finished and closed with it.
struct TOpeningAhead {
  struct TOpened {
    std::unique_ptr<TAudioDevice> device;
    std::string note;
  };
  std::mutex mutex;
  std::optional<std::future<TOpened>> pending;

  // The pending opening's result, or nothing when none was started.
  std::optional<TOpened> Take() {
    std::optional<std::future<TOpened>> taken;
    {
      std::lock_guard lock(mutex);
      taken.swap(pending);
    }
    if (!taken) return std::nullopt;
    return taken->get();
  }
};

TOpeningAhead& OpeningAhead() {
  static TOpeningAhead ahead;
  return ahead;
}

}  // namespace

void TAudioDevice::OpenSdlAhead() {
  TOpeningAhead& ahead = OpeningAhead();
  std::lock_guard lock(ahead.mutex);
  if (ahead.pending) return;
  ahead.pending = std::async(std::launch::async, [] {
    TOpeningAhead::TOpened opened;
    opened.device = OpenSdlNow(&opened.note);
    return opened;
  });
}

std::unique_ptr<TAudioDevice> TAudioDevice::OpenSdl(std::string* note) {
  if (std::optional<TOpeningAhead::TOpened> opened = OpeningAhead().Take()) {
    if (note) *note = std::move(opened->note);
    return std::move(opened->device);
  }
  return OpenSdlNow(note);
}

}  // namespace kiv::platform
