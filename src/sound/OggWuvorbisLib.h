// The outside Ogg Vorbis decoder "DLL\wuvorbis.dll": its 33 exports, bound
// by name when the engine starts, and the calls the stream decoder makes
// through it. The library reads the engine's own streams through callbacks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kiv {

class TStream;

// The library's records, laid out as the reference Vorbis interface has them.
struct TVorbisInfo {
  int version;
  int channels;
  long rate;
  long bitrate_upper;
  long bitrate_nominal;
  long bitrate_lower;
  long bitrate_window;
  void* codec_setup;
};

struct TVorbisComment {
  char** user_comments;
  int* comment_lengths;
  int comments;
  char* vendor;
};

// The decoder state of one open file: memory of the caller that only the
// library reads and writes. The library needs at most this many bytes.
inline constexpr size_t kOggVorbisFileBytes = 4096;
struct alignas(16) TOggVorbisFile {
  unsigned char Opaque[kOggVorbisFileBytes];
};

// The calls the decoder uses, each passing its arguments through.
class TVorbisFileDLL {
 public:
  virtual ~TVorbisFileDLL() = default;
  // Opens a file read from Stream, which the library owns from here on: it
  // frees the stream when the file is cleared, or at once when the open
  // fails. Answers 0 or the library's negative error.
  virtual int OpenCallbacks(std::unique_ptr<TStream> stream, TOggVorbisFile* file) = 0;
  virtual TVorbisInfo* Info(TOggVorbisFile* file, int link = -1) = 0;
  virtual TVorbisComment* Comment(TOggVorbisFile* file, int link = -1) = 0;
  virtual long Seekable(TOggVorbisFile* file) = 0;
  virtual int64_t PcmTotal(TOggVorbisFile* file, int link = -1) = 0;
  virtual double TimeTotal(TOggVorbisFile* file, int link = -1) = 0;
  virtual double TimeTell(TOggVorbisFile* file) = 0;
  virtual int TimeSeek(TOggVorbisFile* file, double seconds) = 0;
  virtual int64_t PcmTell(TOggVorbisFile* file) = 0;
  // Little-endian signed 16-bit samples, channels interleaved; answers the
  // bytes decoded, 0 at the end, negative on an error.
  virtual long Read(TOggVorbisFile* file, void* buffer, int length, int* bitstream = nullptr) = 0;
  virtual int Clear(TOggVorbisFile* file) = 0;
};

// Loads the library (Path expanded to a full path) and binds every export;
// false, with the message in `error`, when the library ("wuvorbis.dllが存在
// しません。" and the path) or an export ("関数(%s)の所得に失敗しました") is
// missing.
bool LoadVorbisDll(std::string_view path, std::string* error = nullptr);
void FreeVorbisDll();
bool VorbisDllLoaded();
// The loaded binding, nullptr when none.
TVorbisFileDLL* VorbisDll();

}  // namespace kiv
