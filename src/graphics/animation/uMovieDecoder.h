// Motion movies (".m"): a sequence of pictures stored frame by frame, each a
// JPEG or raw pixels, with frames that reuse an earlier picture and an index
// of key frames for seeking. TMotionMovie reads the structure and decodes
// the picture of a frame; TARGB8888Movie shows the movie through a TARGB8888
// whose frame hook seeks it, so drawing code uses it like a still image.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/image/ARGB8888Bitmap.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

class TStream;

// The chunks of the file. Every chunk begins with 8 tag bytes that are kept
// and not checked. Each LoadFromStream answers false when the stream ends
// inside the chunk.
class TMotionMovieFileHeadder {
 public:
  bool LoadFromStream(TStream& Stream);
  void Clear() { *this = TMotionMovieFileHeadder(); }
  uint8_t Tag[8] = {};
  uint32_t Value = 0;
};

// The movie's sound; its bytes are skipped, movies play no sound.
class TMotionMovieSound {
 public:
  bool LoadFromStream(TStream& Stream);
  void Clear() { *this = TMotionMovieSound(); }
  uint8_t Tag[8] = {};
  uint32_t Value = 0;
  uint32_t Size = 0;
  uint32_t Value2 = 0;
};

class TMotionMovieMovie {
 public:
  bool LoadFromStream(TStream& Stream);
  void Clear() { *this = TMotionMovieMovie(); }
  uint8_t Tag[8] = {};
  uint32_t Value = 0;
  uint32_t TotalTime = 0;
  uint32_t FrameCount = 0;
  uint32_t Value2 = 0;
  uint32_t Value3 = 0;
  uint32_t FrameAreaSize = 0;
};

// The key-frame index: (frame number, offset of its record in the frame
// area), ascending by frame number.
class TMotionMovieIndex {
 public:
  bool LoadFromStream(TStream& Stream);
  void Clear() { *this = TMotionMovieIndex(); }
  uint8_t Tag[8] = {};
  uint32_t Value = 0;
  std::vector<std::pair<uint32_t, uint32_t>> Entries;
};

// One frame record's 28-byte head; the picture data follows it.
class TMotionMovieFrame {
 public:
  static constexpr int64_t kHeadSize = 28;
  int32_t NextLink = 0;      // offset from this record to the next frame's
  int32_t PreviousLink = 0;  // offset from this record to the previous frame's
  uint32_t PictureId = 0;    // the frame number whose picture this frame shows
  uint32_t Value = 0;
  int32_t Reference = 0;  // offset to the record holding the picture; 0 = this one
  uint32_t DataSize = 0;
  uint32_t Encoding = 0;
};

class TMotionMovie {
 public:
  // Picture encodings of a frame record.
  enum : uint32_t {
    kJpeg = 0,
    kJpegGray = 1,
    kJpegWithAlpha = 2,
    kRawBgr = 16,
    kRawArgb = 17,
    kRaw565 = 18,
    kRaw4444 = 19,
  };

  TMotionMovie();
  ~TMotionMovie();
  TMotionMovie(const TMotionMovie&) = delete;
  TMotionMovie& operator=(const TMotionMovie&) = delete;

  // Keeps the stream (freed with the movie) and reads its chunks from
  // position 0. False, the movie cleared, when a chunk is cut short, the
  // frame area does not fit the stream or the frame count cannot fit it.
  bool LoadFromStream(std::unique_ptr<TStream> Stream);
  void Clear();

  uint32_t FrameCount() const { return movie_.FrameCount; }
  uint32_t TotalTime() const { return movie_.TotalTime; }
  int64_t CurrentFrame() const { return currentFrame_; }
  int64_t PictureId() const { return pictureId_; }
  bool HasAlpha() const { return hasAlpha_ != 0; }
  const TMotionMovieIndex& Index() const { return index_; }

  // Seeks to frame count x Ms div total time (Ms held to 0..total time);
  // nothing when the total time is 0.
  void SeekTime(int64_t Ms);
  // Walks the frame links to Frame (held to 0..count - 1) from the nearest
  // key frame of the index or from the current frame. False, the position
  // unchanged, when a link leaves the frame area.
  bool SeekFrame(int64_t Frame);
  // Decodes the current frame's picture when it is not the one loaded;
  // answers the frame bitmap, null when the movie has no frames.
  TBitmap* DecodeFrame();

 private:
  bool ReadHead(int64_t Offset, TMotionMovieFrame& Frame, bool LinksOnly);
  bool DecodePicture(int64_t Offset, const TMotionMovieFrame& Frame);
  bool DecodeJpegData(int64_t Offset, uint32_t Size, bool Gray, TBitmap& Into);
  bool DecodeRaw(int64_t Offset, const TMotionMovieFrame& Frame);

  std::unique_ptr<TBitmap> bitmap_;
  int64_t pictureId_ = -1;
  int64_t lastDecoded_ = -1;
  int64_t currentFrame_ = 0;
  int64_t currentOffset_ = 0;
  uint8_t hasAlpha_ = 0;
  std::vector<uint8_t> buffer_;
  int64_t areaStart_ = 0;
  std::unique_ptr<TStream> stream_;
  TMotionMovieFileHeadder header_;
  TMotionMovieSound sound_;
  TMotionMovieMovie movie_;
  TMotionMovieIndex index_;
  TMotionMovieFrame frame_;
};

// A movie shown through an image: the image's frame hook seeks the movie by
// time and its has-alpha hook answers the movie's flag.
class TARGB8888Movie {
 public:
  TARGB8888Movie();
  ~TARGB8888Movie();
  TARGB8888Movie(const TARGB8888Movie&) = delete;
  TARGB8888Movie& operator=(const TARGB8888Movie&) = delete;

  // Copies Size bytes of Stream (from its position) and loads the copy; the
  // first frame is decoded and shown. False without a stream or when the
  // movie cannot be read.
  bool LoadFromStream(TStream* Stream, int64_t Size);
  // Decodes the current frame and shows it; the image shows nothing for a
  // movie without frames.
  TARGB8888* GetImage();
  // The image GetImage shows, without decoding anything.
  const TARGB8888* Image() const { return &image_; }
  uint32_t TotalTime() const { return movie_.TotalTime(); }
  TMotionMovie& Movie() { return movie_; }

  // Seeks to Ms and shows the frame; the image's change serial follows the
  // decoded picture, so it changes only when another picture was decoded.
  void SeekHook(int32_t Ms);
  bool HasAlphaHook() const { return movie_.HasAlpha(); }

 private:
  void Attach();

  TARGB8888 image_;
  TMotionMovie movie_;
  int32_t serialBase_ = 0;
};

}  // namespace kiv
