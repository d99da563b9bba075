#include "sound/OggWuvorbisLib.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "foundation/uMisc_Stream.h"
#include "platform/dynlib.h"
#include "sound/SoundTexts.h"

// The library's records under the names its interface gives them. The
// exports are declared with exactly the library's own function types, so
// every call is the call the library defines (a call through a pointer of
// another function type is undefined, and clang's function-type check
// refuses it). The engine reaches the records through TOggVorbisFile,
// TVorbisInfo and TVorbisComment, laid out the same.
struct OggVorbis_File;
struct vorbis_info;
struct vorbis_comment;
// The stream callbacks, passed by value to wu_ov_open_callbacks.
struct ov_callbacks {
  size_t (*read_func)(void* buffer, size_t size, size_t count, void* source);
  int (*seek_func)(void* source, int64_t offset, int origin);
  int (*close_func)(void* source);
  long (*tell_func)(void* source);
};

namespace kiv {

namespace {

// The engine's decoder memory as the library's record.
OggVorbis_File* Raw(TOggVorbisFile* file) {
  return reinterpret_cast<OggVorbis_File*>(file);
}

// The 33 exports, the wu_ov_ ones with the reference Vorbis file-decoding
// forms. wu_ScaleOutput is the library's own and never called: it is bound
// only because the library must have it.
struct TVorbisExports {
  void (*wu_SetCPUType)(int type);
  int (*wu_DetectCPU)();
  void (*wu_ScaleOutput)();
  vorbis_info* (*wu_ov_info)(OggVorbis_File* file, int link);
  int (*wu_ov_clear)(OggVorbis_File* file);
  int (*wu_ov_open_callbacks)(void* source, OggVorbis_File* file, const char* initial, long initialBytes,
                              ov_callbacks callbacks);
  int (*wu_ov_test_callbacks)(void* source, OggVorbis_File* file, const char* initial, long initialBytes,
                              ov_callbacks callbacks);
  int (*wu_ov_test_open)(OggVorbis_File* file);
  long (*wu_ov_bitrate)(OggVorbis_File* file, int link);
  long (*wu_ov_bitrate_instant)(OggVorbis_File* file);
  long (*wu_ov_streams)(OggVorbis_File* file);
  long (*wu_ov_serialnumber)(OggVorbis_File* file, int link);
  long (*wu_ov_seekable)(OggVorbis_File* file);
  int64_t (*wu_ov_raw_total)(OggVorbis_File* file, int link);
  double (*wu_ov_time_total)(OggVorbis_File* file, int link);
  int64_t (*wu_ov_pcm_total)(OggVorbis_File* file, int link);
  int (*wu_ov_raw_seek)(OggVorbis_File* file, int64_t position);
  int (*wu_ov_pcm_seek)(OggVorbis_File* file, int64_t position);
  int (*wu_ov_pcm_seek_page)(OggVorbis_File* file, int64_t position);
  int (*wu_ov_time_seek)(OggVorbis_File* file, double seconds);
  int (*wu_ov_time_seek_page)(OggVorbis_File* file, double seconds);
  int (*wu_ov_raw_seek_lap)(OggVorbis_File* file, int64_t position);
  int (*wu_ov_pcm_seek_lap)(OggVorbis_File* file, int64_t position);
  int (*wu_ov_pcm_seek_page_lap)(OggVorbis_File* file, int64_t position);
  int (*wu_ov_time_seek_lap)(OggVorbis_File* file, double seconds);
  int (*wu_ov_time_seek_page_lap)(OggVorbis_File* file, double seconds);
  int64_t (*wu_ov_raw_tell)(OggVorbis_File* file);
  int64_t (*wu_ov_pcm_tell)(OggVorbis_File* file);
  double (*wu_ov_time_tell)(OggVorbis_File* file);
  vorbis_comment* (*wu_ov_comment)(OggVorbis_File* file, int link);
  long (*wu_ov_read_float)(OggVorbis_File* file, float*** channels, int samples, int* bitstream);
  long (*wu_ov_read)(OggVorbis_File* file, char* buffer, int length, int bigEndian, int wordSize,
                     int isSigned, int* bitstream);
  int (*wu_ov_crosslap)(OggVorbis_File* from, OggVorbis_File* to);
};

static_assert(sizeof(TVorbisExports) == 33 * sizeof(void (*)()));

// The stream callbacks: the data source is a TStream the library owns.
size_t StreamRead(void* buffer, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0) return 0;
  return static_cast<TStream*>(source)->Read(buffer, size * count);
}

// 0 or -1, as the library takes it (a position would not fit the answer).
// The offset goes through whole, so that files beyond 2 GiB seek right.
int StreamSeek(void* source, int64_t offset, int origin) {
  TSeekOrigin from = TSeekOrigin::Begin;
  if (origin == 1) {
    from = TSeekOrigin::Current;
  } else if (origin == 2) {
    from = TSeekOrigin::End;
  } else if (origin != 0) {
    return -1;
  }
  return static_cast<TStream*>(source)->Seek(offset, from) < 0 ? -1 : 0;
}

int StreamClose(void* source) {
  delete static_cast<TStream*>(source);
  return 0;
}

long StreamTell(void* source) {
  return static_cast<long>(static_cast<TStream*>(source)->Position());
}

class TBoundVorbisFileDLL final : public TVorbisFileDLL {
 public:
  platform::TDynamicLibrary library;
  TVorbisExports exports = {};
  ov_callbacks callbacks = {&StreamRead, &StreamSeek, &StreamClose, &StreamTell};

  // Every one of the 33 exports, in their load order.
  bool BindExports() {
    TVorbisExports& e = exports;
    return library.BindExports({
        {e.wu_SetCPUType, "wu_SetCPUType"},
        {e.wu_DetectCPU, "wu_DetectCPU"},
        {e.wu_ScaleOutput, "wu_ScaleOutput"},
        {e.wu_ov_info, "wu_ov_info"},
        {e.wu_ov_clear, "wu_ov_clear"},
        {e.wu_ov_open_callbacks, "wu_ov_open_callbacks"},
        {e.wu_ov_test_callbacks, "wu_ov_test_callbacks"},
        {e.wu_ov_test_open, "wu_ov_test_open"},
        {e.wu_ov_bitrate, "wu_ov_bitrate"},
        {e.wu_ov_bitrate_instant, "wu_ov_bitrate_instant"},
        {e.wu_ov_streams, "wu_ov_streams"},
        {e.wu_ov_serialnumber, "wu_ov_serialnumber"},
        {e.wu_ov_seekable, "wu_ov_seekable"},
        {e.wu_ov_raw_total, "wu_ov_raw_total"},
        {e.wu_ov_time_total, "wu_ov_time_total"},
        {e.wu_ov_pcm_total, "wu_ov_pcm_total"},
        {e.wu_ov_raw_seek, "wu_ov_raw_seek"},
        {e.wu_ov_pcm_seek, "wu_ov_pcm_seek"},
        {e.wu_ov_pcm_seek_page, "wu_ov_pcm_seek_page"},
        {e.wu_ov_time_seek, "wu_ov_time_seek"},
        {e.wu_ov_time_seek_page, "wu_ov_time_seek_page"},
        {e.wu_ov_raw_seek_lap, "wu_ov_raw_seek_lap"},
        {e.wu_ov_pcm_seek_lap, "wu_ov_pcm_seek_lap"},
        {e.wu_ov_pcm_seek_page_lap, "wu_ov_pcm_seek_page_lap"},
        {e.wu_ov_time_seek_lap, "wu_ov_time_seek_lap"},
        {e.wu_ov_time_seek_page_lap, "wu_ov_time_seek_page_lap"},
        {e.wu_ov_raw_tell, "wu_ov_raw_tell"},
        {e.wu_ov_pcm_tell, "wu_ov_pcm_tell"},
        {e.wu_ov_time_tell, "wu_ov_time_tell"},
        {e.wu_ov_comment, "wu_ov_comment"},
        {e.wu_ov_read_float, "wu_ov_read_float"},
        {e.wu_ov_read, "wu_ov_read"},
        {e.wu_ov_crosslap, "wu_ov_crosslap"},
    });
  }

  int OpenCallbacks(std::unique_ptr<TStream> stream, TOggVorbisFile* file) override {
    // The library owns the stream from here on, also when the open fails.
    return exports.wu_ov_open_callbacks(stream.release(), Raw(file), nullptr, 0, callbacks);
  }
  TVorbisInfo* Info(TOggVorbisFile* file, int link) override {
    return reinterpret_cast<TVorbisInfo*>(exports.wu_ov_info(Raw(file), link));
  }
  TVorbisComment* Comment(TOggVorbisFile* file, int link) override {
    return reinterpret_cast<TVorbisComment*>(exports.wu_ov_comment(Raw(file), link));
  }
  long Seekable(TOggVorbisFile* file) override { return exports.wu_ov_seekable(Raw(file)); }
  int64_t PcmTotal(TOggVorbisFile* file, int link) override {
    return exports.wu_ov_pcm_total(Raw(file), link);
  }
  double TimeTotal(TOggVorbisFile* file, int link) override {
    return exports.wu_ov_time_total(Raw(file), link);
  }
  double TimeTell(TOggVorbisFile* file) override { return exports.wu_ov_time_tell(Raw(file)); }
  int TimeSeek(TOggVorbisFile* file, double seconds) override {
    return exports.wu_ov_time_seek(Raw(file), seconds);
  }
  int64_t PcmTell(TOggVorbisFile* file) override { return exports.wu_ov_pcm_tell(Raw(file)); }
  long Read(TOggVorbisFile* file, void* buffer, int length, int* bitstream) override {
    int stream = 0;
    return exports.wu_ov_read(Raw(file), static_cast<char*>(buffer), length, 0, 2, 1,
                              bitstream ? bitstream : &stream);
  }
  int Clear(TOggVorbisFile* file) override { return exports.wu_ov_clear(Raw(file)); }
};

std::unique_ptr<TBoundVorbisFileDLL> gVorbis;

}  // namespace

bool LoadVorbisDll(std::string_view path, std::string* error) {
  FreeVorbisDll();
  auto dll = std::make_unique<TBoundVorbisFileDLL>();
  if (!dll->library.Load(path)) {
    if (error) {
      *error = vorbis_texts::kNoLibrary;
      *error += "\r\n(" + platform::ResolveLibraryPath(path).string() + ")";
    }
    return false;
  }
  if (!dll->BindExports()) {
    if (error) {
      char text[256];
      std::snprintf(text, sizeof text, vorbis_texts::kMissingExport, dll->library.MissingExport().c_str());
      *error = text;
    }
    return false;
  }
  // The library's own choice of code path for this processor.
  dll->exports.wu_SetCPUType(dll->exports.wu_DetectCPU());
  gVorbis = std::move(dll);
  return true;
}

void FreeVorbisDll() {
  gVorbis.reset();
}

bool VorbisDllLoaded() {
  return gVorbis != nullptr;
}

TVorbisFileDLL* VorbisDll() {
  return gVorbis.get();
}

}  // namespace kiv
