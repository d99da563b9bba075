// Video files: one decoded movie with its sound (the DirectShow filter
// graph of the original platform). The file is decoded by GStreamer's
// playbin; pictures come out as planar YUV for the engine to show over its
// frame, the sound goes to GStreamer's own
// audio sink, or nowhere when there is no sound device (the movie still
// keeps time).
//
// Used on the window's thread; pictures arrive on GStreamer's streaming
// thread and are handed over under a lock.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace kiv::platform {

// A decoded picture in planar YUV 4:2:0 (I420: a full-size luma plane, then
// the U and V planes at half the width and height, rounded up), held until
// the last owner lets it go. The display turns it into colours as it draws
// it, so no full-colour copy of a movie picture is ever made.
class TVideoFrame {
 public:
  virtual ~TVideoFrame() = default;
  const uint8_t* Planes[3] = {};  // Y, U, V
  int Strides[3] = {};            // bytes per row of each plane
  int Width = 0;
  int Height = 0;
};

// Where the player is: not running, paused (a picture held), playing.
enum class TVideoState { Stopped, Paused, Playing };

class TVideoStream {
 public:
  // Opens a movie file and waits until its first picture is decoded (the
  // stream paused at its start). Nothing, with the reason in Error, when
  // GStreamer is missing or the file is not a movie it can play.
  static std::unique_ptr<TVideoStream> Open(const std::filesystem::path& File, std::string* Error = nullptr);
  virtual ~TVideoStream() = default;

  virtual void Play() = 0;
  virtual void Pause() = 0;
  // The state the stream is in or moving to.
  virtual TVideoState State() = 0;
  // Goes to a time in nanoseconds (clamped to the movie); a paused stream
  // shows the picture there.
  virtual void Seek(int64_t Nanoseconds) = 0;
  // Nanoseconds played; 0 when not known yet.
  virtual int64_t Position() = 0;
  // The movie's length in nanoseconds; 0 when not known.
  virtual int64_t Duration() = 0;
  // True once the stream has played to its end (until the next seek).
  virtual bool Ended() = 0;
  // Loudness 0.0 (silent) .. 1.0 (as recorded).
  virtual void SetVolume(double Level) = 0;
  // The movie's own picture size.
  virtual int NativeWidth() const = 0;
  virtual int NativeHeight() const = 0;
  // The newest picture when it is newer than the one taken last, else
  // nothing.
  virtual std::shared_ptr<TVideoFrame> TakeFrame() = 0;
  // The newest picture, taken or not (nothing before the first).
  virtual std::shared_ptr<TVideoFrame> LastFrame() = 0;
};

// A private temporary file holding bytes (a movie kept inside a data pack),
// removed when the object goes.
class TTemporaryFile {
 public:
  // Empty Path() when the file could not be written.
  TTemporaryFile(const void* Bytes, size_t Size, const std::string& Extension);
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kiv::platform
