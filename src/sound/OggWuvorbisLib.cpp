#include "sound/OggWuvorbisLib.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/dynlib.h"

namespace kiv {

namespace {

// The decoder state and the records the library hands out are its own;
// the engine only passes their addresses on.
struct TOggVorbisFile;
struct TVorbisInfo;
struct TVorbisComment;

// The stream callbacks, passed by value to wu_ov_open_callbacks.
struct TOvCallbacks {
  size_t (*read)(void* buffer, size_t size, size_t count, void* source);
  int (*seek)(void* source, int64_t offset, int origin);
  int (*close)(void* source);
  long (*tell)(void* source);
};

// The 33 exports, the wu_ov_ ones with the reference Vorbis file-decoding
// forms. wu_ScaleOutput is the library's own and never called: it is bound
// only because the library must have it.
struct TVorbisExports {
  void (*wu_SetCPUType)(int type);
  int (*wu_DetectCPU)();
  void (*wu_ScaleOutput)();
  TVorbisInfo* (*wu_ov_info)(TOggVorbisFile* file, int link);
  int (*wu_ov_clear)(TOggVorbisFile* file);
  int (*wu_ov_open_callbacks)(void* source, TOggVorbisFile* file, const char* initial, long initialBytes,
                              TOvCallbacks callbacks);
  int (*wu_ov_test_callbacks)(void* source, TOggVorbisFile* file, const char* initial, long initialBytes,
                              TOvCallbacks callbacks);
  int (*wu_ov_test_open)(TOggVorbisFile* file);
  long (*wu_ov_bitrate)(TOggVorbisFile* file, int link);
  long (*wu_ov_bitrate_instant)(TOggVorbisFile* file);
  long (*wu_ov_streams)(TOggVorbisFile* file);
  long (*wu_ov_serialnumber)(TOggVorbisFile* file, int link);
  long (*wu_ov_seekable)(TOggVorbisFile* file);
  int64_t (*wu_ov_raw_total)(TOggVorbisFile* file, int link);
  double (*wu_ov_time_total)(TOggVorbisFile* file, int link);
  int64_t (*wu_ov_pcm_total)(TOggVorbisFile* file, int link);
  int (*wu_ov_raw_seek)(TOggVorbisFile* file, int64_t position);
  int (*wu_ov_pcm_seek)(TOggVorbisFile* file, int64_t position);
  int (*wu_ov_pcm_seek_page)(TOggVorbisFile* file, int64_t position);
  int (*wu_ov_time_seek)(TOggVorbisFile* file, double seconds);
  int (*wu_ov_time_seek_page)(TOggVorbisFile* file, double seconds);
  int (*wu_ov_raw_seek_lap)(TOggVorbisFile* file, int64_t position);
  int (*wu_ov_pcm_seek_lap)(TOggVorbisFile* file, int64_t position);
  int (*wu_ov_pcm_seek_page_lap)(TOggVorbisFile* file, int64_t position);
  int (*wu_ov_time_seek_lap)(TOggVorbisFile* file, double seconds);
  int (*wu_ov_time_seek_page_lap)(TOggVorbisFile* file, double seconds);
  int64_t (*wu_ov_raw_tell)(TOggVorbisFile* file);
  int64_t (*wu_ov_pcm_tell)(TOggVorbisFile* file);
  double (*wu_ov_time_tell)(TOggVorbisFile* file);
  TVorbisComment* (*wu_ov_comment)(TOggVorbisFile* file, int link);
  long (*wu_ov_read_float)(TOggVorbisFile* file, float*** channels, int samples, int* bitstream);
  long (*wu_ov_read)(TOggVorbisFile* file, char* buffer, int length, int bigEndian, int wordSize,
                     int isSigned, int* bitstream);
  int (*wu_ov_crosslap)(TOggVorbisFile* from, TOggVorbisFile* to);
};

static_assert(sizeof(TVorbisExports) == 33 * sizeof(void (*)()));

struct TVorbisFileDLL {
  platform::TDynamicLibrary library;
  TVorbisExports exports = {};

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
};

std::unique_ptr<TVorbisFileDLL> gVorbis;

}  // namespace

bool LoadVorbisDll(std::string_view path, std::string* error) {
  FreeVorbisDll();
  auto dll = std::make_unique<TVorbisFileDLL>();
  if (!dll->library.Load(path) || !dll->BindExports()) {
    if (error) *error = dll->library.Error();
    return false;
  }
  gVorbis = std::move(dll);
  return true;
}

void FreeVorbisDll() {
  gVorbis.reset();
}

bool VorbisDllLoaded() {
  return gVorbis != nullptr;
}

}  // namespace kiv
