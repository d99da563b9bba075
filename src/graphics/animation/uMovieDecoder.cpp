// Motion movies: chunk reading, seeking over the frame links and decoding
// the frame pictures (JPEG or raw pixels).
#include "graphics/animation/uMovieDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/files/ARGB8888Files.h"

namespace kiv {

namespace {

bool ReadTag(TStream& Stream, uint8_t (&Tag)[8]) {
  return Stream.Read(Tag, sizeof Tag) == sizeof Tag;
}

// Widens a 5- or 6-bit channel to 8 bits the way the movies were made: the
// value's two top bits go into the two lowest bits, so bit 2 of a 5-bit
// channel stays 0 (16 becomes 130, not 132).
inline uint32_t Widen5(uint32_t V) {
  return (V << 3) | (V >> 3);
}
inline uint32_t Widen6(uint32_t V) {
  return (V << 2) | (V >> 4);
}

// 24-bit blue, green, red pixels to opaque 0xAARRGGBB words: the
// reference, four pixels from three little-endian words.
void BgrRowScalar(const uint8_t* In, uint32_t* Out, int32_t Width) {
  int32_t x = 0;
  for (; x + 4 <= Width; x += 4, In += 12) {
    const uint32_t w0 = GetFixed<uint32_t>(In), w1 = GetFixed<uint32_t>(In + 4),
                   w2 = GetFixed<uint32_t>(In + 8);
    Out[x] = 0xFF000000u | (w0 & 0xFFFFFFu);
    Out[x + 1] = 0xFF000000u | w0 >> 24 | (w1 & 0xFFFFu) << 8;
    Out[x + 2] = 0xFF000000u | w1 >> 16 | (w2 & 0xFFu) << 16;
    Out[x + 3] = 0xFF000000u | w2 >> 8;
  }
  for (; x < Width; ++x, In += 3) Out[x] = 0xFF000000u | uint32_t{In[2]} << 16 | uint32_t{In[1]} << 8 | In[0];
}

#if defined(__x86_64__)
// The same with one byte shuffle per four pixels. Each load takes 16 bytes
// of which 12 are used, so the loop stops while 16 bytes remain in the row.
__attribute__((target("ssse3"))) void BgrRowSsse3(const uint8_t* In, uint32_t* Out, int32_t Width) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t x = 0;
  for (; x + 6 <= Width; x += 4, In += 12) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + x),
                     _mm_or_si128(_mm_shuffle_epi8(bytes, spread), alpha));
  }
  BgrRowScalar(In, Out + x, Width - x);
}
#endif

using TBgrRow = void (*)(const uint8_t*, uint32_t*, int32_t);

TBgrRow ChooseBgrRow() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) return BgrRowSsse3;
#endif
  return BgrRowScalar;
}

}  // namespace

bool TMotionMovieFileHeadder::LoadFromStream(TStream& Stream) {
  return ReadTag(Stream, Tag) && Stream.ReadU32(Value);
}

bool TMotionMovieSound::LoadFromStream(TStream& Stream) {
  return ReadTag(Stream, Tag) && Stream.ReadU32(Value) && Stream.ReadU32(Size) && Stream.ReadU32(Value2);
}

bool TMotionMovieMovie::LoadFromStream(TStream& Stream) {
  return ReadTag(Stream, Tag) && Stream.ReadU32(Value) && Stream.ReadU32(TotalTime) &&
         Stream.ReadU32(FrameCount) && Stream.ReadU32(Value2) && Stream.ReadU32(Value3) &&
         Stream.ReadU32(FrameAreaSize);
}

bool TMotionMovieIndex::LoadFromStream(TStream& Stream) {
  uint32_t count = 0;
  if (!ReadTag(Stream, Tag) || !Stream.ReadU32(Value) || !Stream.ReadU32(count)) return false;
  // Each entry is 8 bytes: a count the stream cannot hold is a damaged file.
  if (count > Stream.Remaining() / 8) return false;
  Entries.resize(count);
  for (auto& entry : Entries)
    if (!Stream.ReadU32(entry.first) || !Stream.ReadU32(entry.second)) return false;
  return true;
}

TMotionMovie::TMotionMovie() : bitmap_(std::make_unique<TBitmap>()) {}

TMotionMovie::~TMotionMovie() = default;

void TMotionMovie::Clear() {
  stream_.reset();
  header_.Clear();
  sound_.Clear();
  movie_.Clear();
  index_.Clear();
  areaStart_ = 0;
  currentFrame_ = 0;
  currentOffset_ = 0;
  lastDecoded_ = -1;
  pictureId_ = -1;
  hasAlpha_ = 0;
}

bool TMotionMovie::LoadFromStream(std::unique_ptr<TStream> Stream) {
  Clear();
  if (!Stream) return false;
  stream_ = std::move(Stream);
  TStream& s = *stream_;
  s.Rewind();
  bool ok = header_.LoadFromStream(s) && sound_.LoadFromStream(s) && sound_.Size <= s.Remaining();
  if (ok) s.Seek(sound_.Size, TSeekOrigin::Current);
  ok = ok && movie_.LoadFromStream(s);
  areaStart_ = s.Position();
  ok = ok && movie_.FrameAreaSize <= s.Remaining();
  // Every frame has a record of its own, so a frame count the area cannot
  // hold is a damaged file (and would let a seek walk for billions of steps).
  ok = ok && movie_.FrameCount <= movie_.FrameAreaSize / TMotionMovieFrame::kHeadSize;
  if (ok) s.Seek(movie_.FrameAreaSize, TSeekOrigin::Current);
  ok = ok && index_.LoadFromStream(s);
  if (!ok) {
    Clear();
    return false;
  }
  s.SetPosition(areaStart_);
  return true;
}

void TMotionMovie::SeekTime(int64_t Ms) {
  const int64_t total = movie_.TotalTime;
  if (total == 0) return;
  const int64_t t = Ms < 0 ? 0 : Ms > total ? total : Ms;
  // 64-bit: frame count x time overflows 32 bits for long movies.
  SeekFrame(static_cast<int64_t>(uint64_t{movie_.FrameCount} * static_cast<uint64_t>(t) /
                                 static_cast<uint64_t>(total)));
}

bool TMotionMovie::ReadHead(int64_t Offset, TMotionMovieFrame& Frame, bool LinksOnly) {
  if (!stream_ || Offset < 0 || Offset > int64_t{movie_.FrameAreaSize} - TMotionMovieFrame::kHeadSize)
    return false;
  TStream& s = *stream_;
  s.SetPosition(areaStart_ + Offset);
  uint8_t head[TMotionMovieFrame::kHeadSize];
  const size_t size = LinksOnly ? 8 : sizeof head;
  if (s.Read(head, size) != size) return false;
  auto word = [&head](int At) {
    return static_cast<uint32_t>(head[At]) | static_cast<uint32_t>(head[At + 1]) << 8 |
           static_cast<uint32_t>(head[At + 2]) << 16 | static_cast<uint32_t>(head[At + 3]) << 24;
  };
  Frame.NextLink = static_cast<int32_t>(word(0));
  Frame.PreviousLink = static_cast<int32_t>(word(4));
  if (LinksOnly) return true;
  Frame.PictureId = word(8);
  Frame.Value = word(12);
  Frame.Reference = static_cast<int32_t>(word(16));
  Frame.DataSize = word(20);
  Frame.Encoding = word(24);
  return true;
}

bool TMotionMovie::SeekFrame(int64_t Frame) {
  const int64_t count = movie_.FrameCount;
  if (count == 0) return true;
  const int64_t target = Frame < 0 ? 0 : Frame >= count ? count - 1 : Frame;
  if (target == currentFrame_) return true;
  // The nearest key frame of the index.
  int64_t startFrame = 0, startOffset = 0;
  const auto& entries = index_.Entries;
  const int64_t k = static_cast<int64_t>(entries.size());
  if (k >= 2) {
    const int64_t step = std::llabs(int64_t{entries[1].first} - int64_t{entries[0].first});
    // A step of 0 (two entries for one frame) gives no estimate: search from
    // the first entry.
    int64_t i = step != 0 ? target / step - 1 : 0;
    i = i < 0 ? 0 : i >= k ? k - 1 : i;
    while (i < k && int64_t{entries[i].first} <= target) ++i;
    int64_t pick;
    if (i >= k) {
      pick = k - 1;
    } else if (i == 0) {
      pick = 0;
    } else {
      const int64_t after = std::llabs(int64_t{entries[i].first} - target);
      const int64_t before = std::llabs(int64_t{entries[i - 1].first} - target);
      pick = after <= before ? i : i - 1;
    }
    // An entry naming a frame the movie does not have is not a start.
    if (entries[pick].first < count) {
      startFrame = entries[pick].first;
      startOffset = entries[pick].second;
    }
  }
  if (std::llabs(currentFrame_ - target) < std::llabs(startFrame - target)) {
    startFrame = currentFrame_;
    startOffset = currentOffset_;
  }
  // Both ends lie within the frame count, so the walk is bounded by it.
  int64_t frame = startFrame, offset = startOffset;
  TMotionMovieFrame links;
  while (frame != target) {
    if (!ReadHead(offset, links, true)) return false;
    if (frame < target) {
      offset += links.NextLink;
      ++frame;
    } else {
      offset += links.PreviousLink;
      --frame;
    }
  }
  currentFrame_ = target;
  currentOffset_ = offset;
  return true;
}

TBitmap* TMotionMovie::DecodeFrame() {
  if (movie_.FrameCount == 0) return nullptr;
  if (currentFrame_ == lastDecoded_ || currentFrame_ == pictureId_) return bitmap_.get();
  lastDecoded_ = currentFrame_;
  int64_t offset = currentOffset_;
  bool ok = ReadHead(offset, frame_, false);
  // A chain of references longer than the movie loops.
  for (uint32_t steps = 0; ok && frame_.Reference != 0; ++steps) {
    if (steps >= movie_.FrameCount) {
      ok = false;
      break;
    }
    offset += frame_.Reference;
    ok = ReadHead(offset, frame_, false);
  }
  if (ok && frame_.PictureId != pictureId_)
    pictureId_ = DecodePicture(offset, frame_) ? int64_t{frame_.PictureId} : int64_t{-1};
  return bitmap_.get();
}

bool TMotionMovie::DecodeJpegData(int64_t Offset, uint32_t Size, bool Gray, TBitmap& Into) {
  TMemoryStream data;
  if (!data.SetSize(Size)) return false;
  stream_->SetPosition(areaStart_ + Offset);
  if (stream_->Read(data.Memory(), Size) != Size) return false;
  // The decoder reuses the store of Into when the size stays, as it does
  // from frame to frame. A JPEG that fails leaves Into empty.
  auto reuse = std::make_unique<TBitmap>(std::move(Into));
  Into = TBitmap();
  try {
    std::unique_ptr<TBitmap> decoded = image_files::DecodeJpeg(data, Gray, nullptr, std::move(reuse));
    if (!decoded) return false;
    Into = std::move(*decoded);
    return true;
  } catch (const EInvalidGraphic&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool TMotionMovie::DecodePicture(int64_t Offset, const TMotionMovieFrame& Frame) {
  const int64_t data = Offset + TMotionMovieFrame::kHeadSize;
  if (Frame.DataSize > int64_t{movie_.FrameAreaSize} - data) return false;
  switch (Frame.Encoding) {
    case kJpeg:
    case kJpegGray:
      if (!DecodeJpegData(data, Frame.DataSize, Frame.Encoding == kJpegGray, *bitmap_)) return false;
      hasAlpha_ = 0;
      return true;
    case kJpegWithAlpha: {
      // u32 size and a colour JPEG, then u32 size and a grey JPEG whose
      // values become the alpha.
      uint32_t colourSize = 0, greySize = 0;
      stream_->SetPosition(areaStart_ + data);
      if (!stream_->ReadU32(colourSize) || colourSize > Frame.DataSize - 4u) return false;
      const int64_t grey = data + 4 + colourSize;
      if (Frame.DataSize - 4u - colourSize < 4u) return false;
      stream_->SetPosition(areaStart_ + grey);
      if (!stream_->ReadU32(greySize) || greySize > Frame.DataSize - 8u - colourSize) return false;
      TBitmap alpha;
      if (!DecodeJpegData(data + 4, colourSize, false, *bitmap_) ||
          !DecodeJpegData(grey + 4, greySize, true, alpha))
        return false;
      // Where the two pictures differ in size, the part they share.
      const int32_t w = std::min(bitmap_->Width(), alpha.Width());
      const int32_t h = std::min(bitmap_->Height(), alpha.Height());
      for (int32_t y = 0; y < h; ++y) {
        uint32_t* out = bitmap_->Pixels(y);
        const uint32_t* in = alpha.Pixels(y);
        for (int32_t x = 0; x < w; ++x) out[x] = (out[x] & 0xFFFFFFu) | (in[x] & 0xFFu) << 24;
      }
      hasAlpha_ = 1;
      return true;
    }
    case kRawBgr:
    case kRawArgb:
    case kRaw565:
    case kRaw4444:
      return DecodeRaw(data, Frame);
    default:
      return false;
  }
}

bool TMotionMovie::DecodeRaw(int64_t Offset, const TMotionMovieFrame& Frame) {
  if (Frame.DataSize < 8) return false;
  stream_->SetPosition(areaStart_ + Offset);
  uint32_t width = 0, height = 0;
  if (!stream_->ReadU32(width) || !stream_->ReadU32(height)) return false;
  const int64_t depth = Frame.Encoding == kRawArgb ? 4 : Frame.Encoding == kRawBgr ? 3 : 2;
  // The rows must lie within the record's data, and the picture within the
  // image size cap (each side first, so that the product fits).
  if (width > kMaxImagePixels || height > kMaxImagePixels) return false;
  const int64_t pixels = int64_t{width} * height;
  if (pixels > kMaxImagePixels || pixels * depth > int64_t{Frame.DataSize} - 8) return false;
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  try {
    if (bitmap_->Width() != w || bitmap_->Height() != h || bitmap_->PixelFormat() != TPixelFormat::pf32bit)
      *bitmap_ = TBitmap(w, h, TPixelFormat::pf32bit);
    if (Frame.Encoding == kRawArgb) {
      const size_t bytes = static_cast<size_t>(pixels) * 4;
      if (pixels > 0 && stream_->Read(bitmap_->Pixels(0), bytes) != bytes) return false;
      hasAlpha_ = 1;
      return true;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t bytes = static_cast<size_t>(pixels * depth);
  const uint8_t* in;
  if (auto* memory = dynamic_cast<TMemoryStream*>(stream_.get())) {
    // The data was checked to lie within the frame area, which lies within
    // the stream.
    in = memory->Memory() + memory->Position();
  } else {
    try {
      if (buffer_.size() < bytes) buffer_.resize(bytes);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (stream_->Read(buffer_.data(), bytes) != bytes) return false;
    in = buffer_.data();
  }
  static const TBgrRow bgrRow = ChooseBgrRow();
  // Every pixel of a row is converted, the last one of an odd width too.
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* out = bitmap_->Pixels(y);
    switch (Frame.Encoding) {
      case kRawBgr:
        bgrRow(in, out, w);
        in += static_cast<size_t>(w) * 3;
        break;
      case kRaw565:
        for (int32_t x = 0; x < w; ++x, in += 2) {
          const uint32_t v = GetFixed<uint16_t>(in);
          out[x] = 0xFF000000u | Widen5(v >> 11) << 16 | Widen6((v >> 5) & 63) << 8 | Widen5(v & 31);
        }
        break;
      default:  // 4-4-4-4
        for (int32_t x = 0; x < w; ++x, in += 2) {
          const uint32_t v = GetFixed<uint16_t>(in);
          out[x] =
              (v >> 12) * 17 << 24 | ((v >> 8) & 15) * 17 << 16 | ((v >> 4) & 15) * 17 << 8 | (v & 15) * 17;
        }
        break;
    }
  }
  hasAlpha_ = Frame.Encoding == kRaw4444 ? 1 : 0;
  return true;
}

TARGB8888Movie::TARGB8888Movie() : serialBase_(image_.ChangeSerial()) {
  image_.FrameHook = [this](int32_t Ms) { SeekHook(Ms); };
  image_.HasAlphaHook = [this] { return HasAlphaHook(); };
}

TARGB8888Movie::~TARGB8888Movie() {
  // The image must not show the movie's bitmap once the movie is gone.
  image_.SetAttached(nullptr);
}

bool TARGB8888Movie::LoadFromStream(TStream* Stream, int64_t Size) {
  if (!Stream || Size < 0) return false;
  auto copy = std::make_unique<TMemoryStream>();
  if (Size > Stream->Remaining() || !copy->SetSize(Size)) return false;
  if (Size > 0 && Stream->Read(copy->Memory(), static_cast<size_t>(Size)) != static_cast<size_t>(Size))
    return false;
  image_.SetAttached(nullptr);
  movie_.Clear();
  const bool ok = movie_.LoadFromStream(std::move(copy));
  Attach();
  return ok;
}

void TARGB8888Movie::Attach() {
  TBitmap* bitmap = movie_.DecodeFrame();
  image_.SetAttached(bitmap);
}

TARGB8888* TARGB8888Movie::GetImage() {
  Attach();
  return &image_;
}

void TARGB8888Movie::SeekHook(int32_t Ms) {
  movie_.SeekTime(Ms);
  Attach();
  image_.SetChangeSerial(static_cast<int32_t>(movie_.PictureId() + serialBase_));
}

}  // namespace kiv
