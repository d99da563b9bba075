#include "sound/OggData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "sound/SoundFormat.h"
#include "sound/SoundTexts.h"

namespace kiv {

namespace {

// The library's answers to a read that are not errors of the whole file.
constexpr long kOvHole = -3;  // a gap in the data: the read goes on after it
// Holes in a row after which the data counts as ended.
constexpr int kMaxHoles = 64;
// The largest single request to the library.
constexpr int kMaxRead = 1 << 16;
// Level fixed point: 1.0 = 44100 x 16384; the scale factor's unit.
constexpr int32_t kLevelUnit = 2822400;
constexpr int32_t kLevelQuiet = TOggData::kLevelOne / 100;  // 0.01
// Whole-file decoding: the memory set aside from the file's own claim at
// most, the most it decodes, and the step it decodes in.
constexpr int64_t kDecodeAllReserve = int64_t{32} << 20;
constexpr int64_t kDecodeAllMax = int64_t{512} << 20;
constexpr size_t kDecodeAllStep = 65536;

// Holds a decoder's semaphore for a scope.
class TLockHold {
 public:
  explicit TLockHold(TSemaphore& s) : s_(s) { s_.Wait(); }
  ~TLockHold() { s_.Release(); }
  TLockHold(const TLockHold&) = delete;
  TLockHold& operator=(const TLockHold&) = delete;

 private:
  TSemaphore& s_;
};

// An integer item: an optional sign and decimal digits, nothing else.
int32_t ParseInteger(std::string_view s, int32_t fallback) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) return fallback;
  return value;
}

// A real item: a decimal number with an optional exponent; infinities and
// NaN are not numbers here.
double ParseReal(std::string_view s, double fallback) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (s.empty() || error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
    return fallback;
  }
  return value;
}

bool NameIs(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != '=') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) !=
        std::tolower(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

// The lines of a value, cut at CR LF; a bare LF ends a line too, as tag
// editors on other systems write them.
std::vector<std::string_view> CommentLines(std::string_view value) {
  std::vector<std::string_view> lines;
  while (!value.empty()) {
    const size_t lf = value.find('\n');
    std::string_view line = value.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    value.remove_prefix(lf + 1);
  }
  return lines;
}

double ElapsedSeconds(uint32_t since) {
  return static_cast<uint32_t>(platform::TimeGetTime() - since) / 1000.0;
}

}  // namespace

void ReadLoopTags(const std::vector<std::string>& comments, int32_t rate, TOggLoopSlots& slots) {
  const auto comment = std::find_if(comments.begin(), comments.end(),
                                    [](const std::string& line) { return NameIs(line, "COMMENT"); });
  if (comment == comments.end()) return;
  const std::string_view value = std::string_view(*comment).substr(8);
  for (std::string_view line : CommentLines(value)) {
    const std::vector<std::string> items = SplitText(",", SjisAsciiLowerCase(line), true, true, 5);
    const bool time = items[0] == "*looptime";
    if (!time && items[0] != "*loopsample") continue;
    const int32_t slot = ParseInteger(items[1], 0);
    if (slot < 0 || slot >= kOggLoopSlots) continue;
    TOggLoopSlot loop;
    loop.Start = ParseReal(items[2], 0);
    loop.End = ParseReal(items[3], 0);
    loop.Count = ParseInteger(items[4], -1);
    if (!time) {
      if (rate <= 0) continue;
      loop.Start /= rate;
      loop.End /= rate;
    }
    slots[slot] = loop;
  }
}

// ---------------------------------------------------------------- TOggData

TOggData::TOggData(size_t bufferSize)
    : semaphore_([] {
        char name[32];
        std::snprintf(name, sizeof name, "kiv.ogg.%08X", platform::TimeGetTime());
        return std::string(name);
      }()),
      ring_(bufferSize & ~size_t{3}) {
  halfSize_ = (ring_.size() / 2) & ~size_t{3};
  std::memset(&file_, 0, sizeof file_);
  Reset();
}

TOggData::~TOggData() {
  Reset();
}

void TOggData::CloseLocked() {
  if (opened_ && VorbisDll()) VorbisDll()->Clear(&file_);
  opened_ = false;
  std::memset(&file_, 0, sizeof file_);
}

void TOggData::Reset() {
  Stop();
  {
    TLockHold hold(semaphore_);
    CloseLocked();
    comments_.clear();
    channels_ = 0;
    rate_ = 0;
    totalTime_ = 0;
    totalFrames_ = 0;
    linkIndex_ = -1;
    linkChannels_ = 0;
    linkRate_ = 0;
    resampler_.reset();
    pending_.clear();
    pendingRead_ = 0;
    ClearRingLocked();
    loopSlots_ = {};
    passCounters_ = {};
    equalizer_.ClearHistory();
  }
  std::lock_guard guard(paramLock_);
  agc_.Reset();
  agc_.Set(0, 800, 1.0f, 0.05f);  // off
  agc_.ReloadGain();
}

bool TOggData::Open(std::unique_ptr<TStream> stream) {
  if (!stream) return false;
  Reset();
  TVorbisFileDLL* dll = VorbisDll();
  if (!dll) throw EOggError(ogg_texts::kReadFailed);
  TLockHold hold(semaphore_);
  sourceStart_ = stream->Position();
  if (dll->OpenCallbacks(std::move(stream), &file_) != 0) {
    std::memset(&file_, 0, sizeof file_);
    throw EOggError(ogg_texts::kReadFailed);
  }
  // The comments, converted from UTF-8 to the engine's code page.
  if (const TVorbisComment* comment = dll->Comment(&file_, -1)) {
    for (int i = 0; i < comment->comments; ++i) {
      const char* text = comment->user_comments[i];
      const int length = comment->comment_lengths ? comment->comment_lengths[i] : 0;
      if (text && length > 0) comments_.push_back(platform::Utf8ToSjis(std::string_view(text, length)));
    }
  }
  if (const TVorbisInfo* info = dll->Info(&file_, -1)) {
    channels_ = info->channels;
    rate_ = static_cast<int32_t>(info->rate);
  }
  linkChannels_ = channels_;
  linkRate_ = rate_;
  PrepareResampler();
  totalFrames_ = std::max<int64_t>(dll->PcmTotal(&file_, -1), 0);
  const double total = dll->TimeTotal(&file_, -1);
  totalTime_ = std::isfinite(total) && total > 0 ? total : 0;
  ReadLoopTags(comments_, rate_, loopSlots_);
  opened_ = true;
  return true;
}

void TOggData::Play(bool loop) {
  loop_ = loop;
  playing_ = true;
}

void TOggData::Pause() {
  playing_ = false;
  loop_ = false;
}

void TOggData::Stop() {
  Pause();
  TLockHold hold(semaphore_);
  StopLocked();
}

void TOggData::StopLocked() {
  playing_ = false;
  loop_ = false;
  blockStartTime_ = 0;
  SeekLocked(0);
  passCounters_ = {};
  ClearRingLocked();
}

void TOggData::ClearRingLocked() {
  if (!ringDirty_) return;
  std::memset(ring_.data(), 0, ring_.size());
  ringDirty_ = false;
  silentHalves_ = 3;
}

bool TOggData::Playable() const {
  return opened_ && PlayableSoundFormat(channels_, rate_);
}

bool TOggData::SeekLocked(double seconds) {
  pending_.clear();
  pendingRead_ = 0;
  if (resampler_) resampler_->Reset();
  if (!opened_ || !VorbisDll()) return false;
  return VorbisDll()->TimeSeek(&file_, seconds) == 0;
}

void TOggData::SeekTime(double seconds) {
  TLockHold hold(semaphore_);
  if (!opened_ || !VorbisDll()) return;
  if (!(seconds > 0)) seconds = 0;
  seconds = std::min(seconds, totalTime_);
  if (VorbisDll()->Seekable(&file_) != 0) SeekLocked(seconds);
}

int32_t TOggData::GetState() const {
  if (!opened_) return 0;
  if (!playing_) return 1;
  return loop_ ? 3 : 2;
}

int32_t TOggData::GetMixState() const {
  return playing_ ? GetState() : mixState_.load();
}

void TOggData::SetVolume(double level, double fadeSeconds) {
  if (!(level > 0)) level = 0;
  level = std::min(level, 2.0);
  const int32_t fixed = static_cast<int32_t>(level * kLevelOne);
  std::lock_guard guard(paramLock_);
  if (fadeSeconds > 0.01) {
    levelTarget_ = fixed;
    const double difference = static_cast<double>(levelTarget_) - levelCurrent_;
    levelStep_ = static_cast<int32_t>(difference / (fadeSeconds * kOutputRate));
    // A fade too slow for one unit a frame still moves.
    if (levelStep_ == 0 && difference != 0) levelStep_ = difference > 0 ? 1 : -1;
  } else {
    levelCurrent_ = fixed;
    levelTarget_ = fixed;
    levelStep_ = 0;
  }
}

double TOggData::GetCurrentLevel() const {
  std::lock_guard guard(paramLock_);
  return static_cast<double>(levelCurrent_) / kLevelOne;
}

double TOggData::GetTargetLevel() const {
  std::lock_guard guard(paramLock_);
  return static_cast<double>(levelTarget_) / kLevelOne;
}

void TOggData::SetTypeFactor(double f) {
  const double scaled = std::isfinite(f) ? std::clamp(f * 255.0, 0.0, 255.0) : 0.0;
  std::lock_guard guard(paramLock_);
  typeFactor_ = static_cast<int32_t>(std::round(scaled));
}

void TOggData::SetEqualizer4(float fadeSeconds, float p0, float p1, float p2, float p3) {
  const float points[4] = {p0, p1, p2, p3};
  equalizer_.SetCurve(fadeSeconds, points, 4);
}

void TOggData::SetEqualizer8(float fadeSeconds, const std::array<float, 8>& points) {
  equalizer_.SetCurve(fadeSeconds, points.data(), 8);
}

void TOggData::SetAGC(int32_t ceiling, int32_t threshold, float resetGain, float rate) {
  std::lock_guard guard(paramLock_);
  agc_.Set(ceiling, threshold, resetGain, rate);
  agc_.ReloadGain();
}

void TOggData::SetAGCLevel(double level) {
  if (!(level > 0)) level = 0;
  level = std::min(level, 2.0);
  SetAGC(static_cast<int32_t>(std::round(30000 * level)), 800, 1.0f, 0.05f);
}

TAGC TOggData::GetAGC() const {
  std::lock_guard guard(paramLock_);
  return agc_;
}

int32_t TOggData::DecodeNextHalf(uint32_t latencyMs) {
  const size_t current = currentHalf_;
  previousHalf_ = current;
  const size_t next = current != 0 ? 0 : halfSize_;
  currentHalf_ = next;
  return DecodeInto(ring_.data() + next, halfSize_, latencyMs, true);
}

const int16_t* TOggData::GetHalfBuffer() const {
  return reinterpret_cast<const int16_t*>(ring_.data() + currentHalf_);
}

int32_t TOggData::DecodeBlock(uint8_t* buffer, size_t count, uint32_t latencyMs) {
  return DecodeInto(buffer, count, latencyMs, false);
}

int32_t TOggData::DecodeInto(uint8_t* buffer, size_t count, uint32_t latencyMs, bool intoRing) {
  mixState_ = GetState();
  {
    // A fade to silence ends the channel's playing.
    std::lock_guard guard(paramLock_);
    if (levelCurrent_ < kLevelQuiet && levelTarget_ < kLevelQuiet) Pause();
  }
  TLockHold hold(semaphore_);
  // The ring's half this fills (into the ring only).
  const uint8_t half = intoRing ? (buffer == ring_.data() ? 1 : 2) : 0;
  if (!opened_ || !playing_) {
    // A half of the ring that is silent already stays so without a write:
    // a stopped channel costs its mixes nothing.
    if ((silentHalves_ & half) == 0) std::memset(buffer, 0, count);
    silentHalves_ |= half;
    return 0;
  }
  mixStartTime_ = platform::TimeGetTime() - latencyMs;
  if (intoRing) ringDirty_ = true;
  silentHalves_ &= static_cast<uint8_t>(~half);
  return DecodeBlockLocked(buffer, count, true);
}

double TOggData::DecodeTimeLocked() {
  if (!opened_ || !VorbisDll()) return 0;
  // The library finds a position's time by walking its chained streams back
  // from the last; a position before the first sample (a failed seek in a
  // damaged file leaves one) walks off the front of its tables and reads
  // outside them. Such a position is the start.
  if (VorbisDll()->PcmTell(&file_) < 0) return 0;
  const double t = VorbisDll()->TimeTell(&file_);
  return std::isfinite(t) && t > 0 ? t : 0;
}

double TOggData::GetDecodeTime() {
  TLockHold hold(semaphore_);
  return DecodeTimeLocked();
}

int32_t TOggData::DecodeBlockLocked(uint8_t* buffer, size_t count, bool loops) {
  // Whole frames only; a stray tail stays silent.
  std::memset(buffer + (count & ~size_t{3}), 0, count & 3);
  count &= ~size_t{3};
  const int64_t frames = static_cast<int64_t>(count / 4);
  // The decoder runs ahead of the output by what waits undelivered.
  const double pendingSeconds =
      static_cast<double>((pending_.size() - pendingRead_) / 4) / static_cast<double>(kOutputRate);
  const double start = std::max(DecodeTimeLocked() - pendingSeconds, 0.0);
  blockStartTime_ = start;

  // Loop points in output frames, exact, and never past the stream's end.
  const int64_t startFrame = std::llround(start * kOutputRate);
  const auto frameOf = [&](double seconds) {
    return std::llround(std::clamp(seconds, 0.0, totalTime_) * kOutputRate);
  };
  int64_t delivered = -1;
  bool served = false;
  for (int i = 0; loops && i < kOggLoopSlots; ++i) {
    const TOggLoopSlot& slot = loopSlots_[i];
    const int64_t endFrame = frameOf(slot.End);
    // One loop end per block: a second would have to read past the block.
    if (!served && (passCounters_[i] < slot.Count || slot.Count == -1) && startFrame <= endFrame &&
        endFrame <= startFrame + frames) {
      served = true;
      if (slot.Count != -1) ++passCounters_[i];
      const size_t before = static_cast<size_t>(endFrame - startFrame) * 4;
      delivered = ReadPCM(buffer, before);
      if (delivered == static_cast<int64_t>(before) && playing_) {
        SeekLocked(std::clamp(slot.Start, 0.0, totalTime_));
        const int64_t after = ReadPCM(buffer + before, count - before);
        delivered = after < 0 ? -1 : delivered + after;
      } else if (delivered >= 0) {
        std::memset(buffer + before, 0, count - before);
      }
    }
    if (endFrame < startFrame) passCounters_[i] = 0;
  }
  if (!served) delivered = ReadPCM(buffer, count);
  if (delivered < 0) {
    // The decoder has stopped; the block is silence.
    std::memset(buffer, 0, count);
    return 0;
  }

  int16_t* samples = reinterpret_cast<int16_t*>(buffer);
  equalizer_.Apply(samples, count);
  std::lock_guard guard(paramLock_);
  agc_.Process(samples, count);
  ApplyVolume(samples, static_cast<size_t>(frames));
  return static_cast<int32_t>(delivered);
}

void TOggData::ApplyVolume(int16_t* samples, size_t frames) {
  const int32_t type = (255 * typeFactor_) / 256;
  int32_t current = levelCurrent_;
  int32_t step = levelStep_;
  const int32_t target = levelTarget_;
  const auto scale = [](int16_t* s, int32_t f) {
    int32_t l = (s[0] * f) / 256;
    int32_t r = (s[1] * f) / 256;
    if (f > 255) {
      l = std::clamp(l, -32766, 32766);
      r = std::clamp(r, -32766, 32766);
    }
    s[0] = static_cast<int16_t>(l);
    s[1] = static_cast<int16_t>(r);
  };
  size_t i = 0;
  for (; i < frames && step != 0; ++i) {
    if (std::abs(target - current) < std::abs(step)) {
      current = target;
      step = 0;
    }
    current += step;
    scale(samples + 2 * i, ((current / kLevelUnit) * type) / 256);
  }
  // The rest of the block at one factor.
  const int32_t f = ((current / kLevelUnit) * type) / 256;
  for (; i < frames; ++i) scale(samples + 2 * i, f);
  levelCurrent_ = current;
  levelStep_ = step;
}

int64_t TOggData::ReadPCM(uint8_t* buffer, size_t count) {
  size_t delivered = 0;
  // A rewind that brings no sound ends the stream (a file with nothing to
  // decode would otherwise rewind for ever).
  bool rewound = false;
  while (delivered < count) {
    const int64_t got = ReadStreamPCM(buffer + delivered, count - delivered);
    if (got < 0) {
      StopLocked();
      return -1;
    }
    if (got > 0) {
      delivered += static_cast<size_t>(got);
      rewound = false;
      continue;
    }
    if (loop_ && !rewound && SeekLocked(0)) {
      rewound = true;
      continue;
    }
    playing_ = false;
    loop_ = false;
    SeekLocked(0);
    std::memset(buffer + delivered, 0, count - delivered);
    break;
  }
  return static_cast<int64_t>(delivered);
}

bool TOggData::UseLinkFormat(int link) {
  const TVorbisInfo* info = VorbisDll()->Info(&file_, link);
  linkIndex_ = link;
  linkChannels_ = info ? info->channels : 0;
  linkRate_ = info ? static_cast<int32_t>(info->rate) : 0;
  PrepareResampler();
  return PlayableSoundFormat(linkChannels_, linkRate_);
}

void TOggData::PrepareResampler() {
  if (linkRate_ == 44100 || linkRate_ == 22050 || !ResamplableRate(linkRate_)) {
    resampler_.reset();
    return;
  }
  // A link of another rate starts a new converter; what the old one kept
  // back (a few milliseconds) is dropped with it.
  if (!resampler_ || resampler_->Rate() != linkRate_)
    resampler_ = std::make_unique<TSoundResampler>(linkRate_);
}

int64_t TOggData::DeliverConverted(const std::vector<int16_t>& sound, uint8_t* buffer, size_t count) {
  const size_t bytes = sound.size() * 2;
  const size_t now = std::min(bytes, count & ~size_t{3});
  std::memcpy(buffer, sound.data(), now);
  pending_.assign(reinterpret_cast<const uint8_t*>(sound.data()) + now,
                  reinterpret_cast<const uint8_t*>(sound.data()) + bytes);
  pendingRead_ = 0;
  return static_cast<int64_t>(now);
}

int64_t TOggData::ReadStreamPCM(uint8_t* buffer, size_t count) {
  if (pendingRead_ < pending_.size()) {
    const size_t n = std::min(count, pending_.size() - pendingRead_);
    std::memcpy(buffer, pending_.data() + pendingRead_, n);
    pendingRead_ += n;
    if (pendingRead_ == pending_.size()) {
      pending_.clear();
      pendingRead_ = 0;
    }
    return static_cast<int64_t>(n);
  }
  TVorbisFileDLL* dll = VorbisDll();
  if (!dll || !opened_) return -1;
  for (int holes = 0;;) {
    if (!PlayableSoundFormat(linkChannels_, linkRate_) || (resampler_ && !resampler_->Valid())) return -1;
    const int32_t doubling = linkRate_ == 22050 ? 2 : 1;
    const size_t frameBytes = static_cast<size_t>(linkChannels_) * 2;
    const size_t expansion = static_cast<size_t>(doubling) * (linkChannels_ == 1 ? 2 : 1);
    size_t want = std::min(count / expansion, static_cast<size_t>(kMaxRead));
    // A resampled link: the source frames that make about Count bytes.
    if (resampler_)
      want = std::min(static_cast<size_t>(ResampledSourceFrames(count / 4, linkRate_)) * frameBytes,
                      static_cast<size_t>(kMaxRead));
    want -= want % frameBytes;
    if (want == 0) want = frameBytes;  // the excess waits in pending_
    const bool direct = !resampler_ && expansion == 1 && want <= count;
    if (!direct && scratch_.size() < want) scratch_.resize(want);
    uint8_t* target = direct ? buffer : scratch_.data();
    int link = linkIndex_;
    const long got = dll->Read(&file_, target, static_cast<int>(want), &link);
    if (got == kOvHole) {
      if (++holes < kMaxHoles) continue;
      return 0;
    }
    // The end, or a broken link or other damage: the stream ends here,
    // after what the converter kept back.
    if (got <= 0) {
      if (resampler_ && resampler_->Holding()) {
        converted_.clear();
        resampler_->Process(nullptr, 0, true, converted_);
        if (!converted_.empty()) return DeliverConverted(converted_, buffer, count);
      }
      return 0;
    }
    if (link != linkIndex_ && !UseLinkFormat(link)) return -1;
    const size_t bytes = static_cast<size_t>(got);
    const bool plain = linkChannels_ == 2 && linkRate_ == 44100;
    if (direct && plain) return got;
    if (direct) {
      // The link changed its format inside this read.
      if (scratch_.size() < bytes) scratch_.resize(bytes);
      std::memcpy(scratch_.data(), buffer, bytes);
    }
    const int16_t* in = reinterpret_cast<const int16_t*>(scratch_.data());
    const size_t inFrames = bytes / (static_cast<size_t>(linkChannels_) * 2);
    if (resampler_) {
      // Stereo frames, mono to both sides, then converted to 44100 Hz.
      widened_.resize(inFrames * 2);
      for (size_t f = 0; f < inFrames; ++f) {
        widened_[2 * f] = in[f * linkChannels_];
        widened_[2 * f + 1] = in[f * linkChannels_ + linkChannels_ - 1];
      }
      converted_.clear();
      resampler_->Process(widened_.data(), inFrames, false, converted_);
      // The converter may keep a first short read back whole: read on.
      if (converted_.empty()) continue;
      return DeliverConverted(converted_, buffer, count);
    }
    // Widen to 44100 Hz stereo: each frame once or twice, mono to both sides.
    const size_t outFrames = inFrames * static_cast<size_t>(linkRate_ == 22050 ? 2 : 1);
    const size_t direct_frames = std::min(outFrames, count / 4);
    pending_.assign((outFrames - direct_frames) * 4, 0);
    pendingRead_ = 0;
    size_t o = 0;
    const int repeat = linkRate_ == 22050 ? 2 : 1;
    for (size_t f = 0; f < inFrames; ++f) {
      const int16_t left = in[f * linkChannels_];
      const int16_t right = in[f * linkChannels_ + linkChannels_ - 1];
      for (int r = 0; r < repeat; ++r, ++o) {
        int16_t* out = o < direct_frames
                           ? reinterpret_cast<int16_t*>(buffer) + 2 * o
                           : reinterpret_cast<int16_t*>(pending_.data()) + 2 * (o - direct_frames);
        out[0] = left;
        out[1] = right;
      }
    }
    return static_cast<int64_t>(direct_frames * 4);
  }
}

double TOggData::GetPlayTime() {
  const double t = blockStartTime_;
  if (t == 0) return 0;
  const double ring = static_cast<double>(ring_.size()) / kBytesPerSecond;
  const double elapsed = std::min(ElapsedSeconds(mixStartTime_), ring);
  double p = t - (ring / 2 - elapsed);
  p = std::min(p, totalTime_);
  const double decoder = GetDecodeTime();
  p = std::min(p, decoder);
  p = std::max(p, decoder - ring);
  return std::max(p, 0.0);
}

int32_t TOggData::GetPlayOffset() {
  const size_t size = ring_.size();
  if (size == 0) return -1;
  const double elapsed = ElapsedSeconds(mixStartTime_);
  if (elapsed > static_cast<double>(size) / kBytesPerSecond) return -1;
  int64_t o = std::llround(elapsed * kBytesPerSecond) & ~int64_t{3};
  if (o > static_cast<int64_t>(size)) return -1;
  if (currentHalf_ == 0) o += static_cast<int64_t>(size / 2);
  return static_cast<int32_t>(o % static_cast<int64_t>(size));
}

double TOggData::GetLevel(int32_t side) {
  const int32_t offset = GetPlayOffset();
  if (offset < 0) return 0;
  TLockHold hold(semaphore_);
  const size_t frames = ring_.size() / 4;
  const int16_t* ring = reinterpret_cast<const int16_t*>(ring_.data());
  int64_t left = 0;
  int64_t right = 0;
  for (size_t i = 0; i < 256; ++i) {
    const size_t f = (static_cast<size_t>(offset) / 4 + i) % frames;
    left += std::abs(ring[2 * f]);
    right += std::abs(ring[2 * f + 1]);
  }
  const double leftMean = static_cast<double>(left) / 256;
  const double rightMean = static_cast<double>(right) / 256;
  if (side == 0) return leftMean / 32768;
  if (side == 1) return rightMean / 32768;
  return (leftMean + rightMean) / 65536;
}

void TOggData::SkipSilence(double threshold) {
  TLockHold hold(semaphore_);
  if (!opened_) return;
  double t = DecodeTimeLocked();
  bool found = false;
  uint8_t block[512];
  while (t < totalTime_) {
    const int64_t got = ReadPCM(block, sizeof block);
    if (got < 0) return;  // the decoder has stopped
    const int16_t* samples = reinterpret_cast<const int16_t*>(block);
    int64_t sum = 0;
    for (int i = 0; i < 256; ++i) sum += std::abs(samples[i]);
    if (static_cast<double>(sum) / 256 > threshold) {
      found = true;
      break;
    }
    // The sound ended before the length the file claims.
    if (got < static_cast<int64_t>(sizeof block)) break;
    t += 0.2;
    if (!SeekLocked(t)) break;
  }
  if (!found || t > totalTime_ - 0.2) t = 0;
  SeekLocked(std::max(t - 0.2, 0.0));
}

std::unique_ptr<TMemoryStream> TOggData::DecodeAll(TStream& stream, bool* unplayableFormat) {
  if (unplayableFormat) *unplayableFormat = false;
  if (!VorbisDllLoaded()) return nullptr;
  auto copy = std::make_unique<TMemoryStream>();
  copy->CopyFrom(stream, 0);
  copy->Rewind();
  TOggData decoder(44100);
  decoder.Open(std::move(copy));
  if (!decoder.Playable()) {
    if (unplayableFormat) *unplayableFormat = true;
    return nullptr;
  }
  decoder.SetVolume(1.0, 0);
  decoder.Play(false);

  // The length the file claims only sets memory aside: the output grows as
  // the sound decodes, up to a bound.
  const int64_t claimed = ResampledFrames(decoder.TotalFrames(), decoder.Rate()) * 4;
  auto out = std::make_unique<TMemoryStream>();
  out->Reserve(static_cast<size_t>(std::clamp<int64_t>(claimed, 0, kDecodeAllReserve)));
  int64_t size = 0;
  while (size < kDecodeAllMax) {
    if (!out->SetSize(size + static_cast<int64_t>(kDecodeAllStep))) break;
    int32_t got;
    {
      TLockHold hold(decoder.semaphore_);
      got = decoder.DecodeBlockLocked(out->Memory() + size, kDecodeAllStep, false);
    }
    size += got;
    if (got < static_cast<int32_t>(kDecodeAllStep) || !decoder.playing_) break;
  }
  const int64_t rounded = (std::max<int64_t>(size, 32768) + 1023) / 1024 * 1024;
  out->SetSize(size);
  out->SetSize(rounded);
  out->Rewind();
  return out;
}

}  // namespace kiv
