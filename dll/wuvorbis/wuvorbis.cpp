// The Ogg Vorbis decoder library: the reference Vorbis file-decoding calls
// under a "wu_" prefix, passed through to libvorbisfile, and three calls of
// its own for the processor and the output scale.
//
// The caller owns the decoder record (an OggVorbis_File in at least
// kFileRecordBytes of its memory) and the data source, which it hands over
// at the open: the close callback is called once, when the file is cleared
// or when the open fails.
#include <vorbis/vorbisfile.h>

#include <cstring>

#define WU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t kFileRecordBytes = 4096;
static_assert(sizeof(OggVorbis_File) <= kFileRecordBytes);

int gCpuType = 0;

// 0 plain, 1 MMX, 2 SSE, 3 SSE2: what the processor offers.
int DetectCpu() {
#if defined(__i386__) || defined(__x86_64__)
  if (__builtin_cpu_supports("sse2")) return 3;
  if (__builtin_cpu_supports("sse")) return 2;
  if (__builtin_cpu_supports("mmx")) return 1;
#endif
  return 0;
}

}  // namespace

// The code path follows the processor type; libvorbisfile chooses its own,
// so the type is only kept.
WU_EXPORT int wu_DetectCPU() {
  return DetectCpu();
}
WU_EXPORT void wu_SetCPUType(int type) {
  gCpuType = type;
}
// The output is never scaled: samples leave at the level they were coded at.
WU_EXPORT void wu_ScaleOutput(int /*scale*/) {}

WU_EXPORT int wu_ov_open_callbacks(void* source, OggVorbis_File* vf, const char* initial, long ibytes,
                                   ov_callbacks callbacks) {
  const int result = ov_open_callbacks(source, vf, initial, ibytes, callbacks);
  if (result != 0) {
    // libvorbisfile leaves the source open on a failure; the caller has
    // handed it over, so it is closed here, once, and the record forgets it.
    if (source && callbacks.close_func) callbacks.close_func(source);
    std::memset(vf, 0, sizeof *vf);
  }
  return result;
}

WU_EXPORT int wu_ov_test_callbacks(void* source, OggVorbis_File* vf, const char* initial, long ibytes,
                                   ov_callbacks callbacks) {
  const int result = ov_test_callbacks(source, vf, initial, ibytes, callbacks);
  if (result != 0) {
    if (source && callbacks.close_func) callbacks.close_func(source);
    std::memset(vf, 0, sizeof *vf);
  }
  return result;
}

WU_EXPORT int wu_ov_test_open(OggVorbis_File* vf) {
  return ov_test_open(vf);
}
WU_EXPORT int wu_ov_clear(OggVorbis_File* vf) {
  return ov_clear(vf);
}
WU_EXPORT vorbis_info* wu_ov_info(OggVorbis_File* vf, int link) {
  return ov_info(vf, link);
}
WU_EXPORT vorbis_comment* wu_ov_comment(OggVorbis_File* vf, int link) {
  return ov_comment(vf, link);
}
WU_EXPORT long wu_ov_bitrate(OggVorbis_File* vf, int link) {
  return ov_bitrate(vf, link);
}
WU_EXPORT long wu_ov_bitrate_instant(OggVorbis_File* vf) {
  return ov_bitrate_instant(vf);
}
WU_EXPORT long wu_ov_streams(OggVorbis_File* vf) {
  return ov_streams(vf);
}
WU_EXPORT long wu_ov_serialnumber(OggVorbis_File* vf, int link) {
  return ov_serialnumber(vf, link);
}
WU_EXPORT long wu_ov_seekable(OggVorbis_File* vf) {
  return ov_seekable(vf);
}
WU_EXPORT ogg_int64_t wu_ov_raw_total(OggVorbis_File* vf, int link) {
  return ov_raw_total(vf, link);
}
WU_EXPORT double wu_ov_time_total(OggVorbis_File* vf, int link) {
  return ov_time_total(vf, link);
}
WU_EXPORT ogg_int64_t wu_ov_pcm_total(OggVorbis_File* vf, int link) {
  return ov_pcm_total(vf, link);
}
WU_EXPORT int wu_ov_raw_seek(OggVorbis_File* vf, ogg_int64_t pos) {
  return ov_raw_seek(vf, pos);
}
WU_EXPORT int wu_ov_pcm_seek(OggVorbis_File* vf, ogg_int64_t pos) {
  return ov_pcm_seek(vf, pos);
}
WU_EXPORT int wu_ov_pcm_seek_page(OggVorbis_File* vf, ogg_int64_t pos) {
  return ov_pcm_seek_page(vf, pos);
}
WU_EXPORT int wu_ov_time_seek(OggVorbis_File* vf, double s) {
  return ov_time_seek(vf, s);
}
WU_EXPORT int wu_ov_time_seek_page(OggVorbis_File* vf, double s) {
  return ov_time_seek_page(vf, s);
}
WU_EXPORT int wu_ov_raw_seek_lap(OggVorbis_File* vf, ogg_int64_t pos) {
  return ov_raw_seek_lap(vf, pos);
}
WU_EXPORT int wu_ov_pcm_seek_lap(OggVorbis_File* vf, ogg_int64_t pos) {
  return ov_pcm_seek_lap(vf, pos);
}
WU_EXPORT int wu_ov_pcm_seek_page_lap(OggVorbis_File* vf, ogg_int64_t pos) {
  return ov_pcm_seek_page_lap(vf, pos);
}
WU_EXPORT int wu_ov_time_seek_lap(OggVorbis_File* vf, double s) {
  return ov_time_seek_lap(vf, s);
}
WU_EXPORT int wu_ov_time_seek_page_lap(OggVorbis_File* vf, double s) {
  return ov_time_seek_page_lap(vf, s);
}
WU_EXPORT ogg_int64_t wu_ov_raw_tell(OggVorbis_File* vf) {
  return ov_raw_tell(vf);
}
WU_EXPORT ogg_int64_t wu_ov_pcm_tell(OggVorbis_File* vf) {
  return ov_pcm_tell(vf);
}
WU_EXPORT double wu_ov_time_tell(OggVorbis_File* vf) {
  return ov_time_tell(vf);
}
WU_EXPORT long wu_ov_read_float(OggVorbis_File* vf, float*** pcm, int samples, int* bitstream) {
  return ov_read_float(vf, pcm, samples, bitstream);
}
WU_EXPORT long wu_ov_read(OggVorbis_File* vf, char* buffer, int length, int bigendian, int word, int sgned,
                          int* bitstream) {
  return ov_read(vf, buffer, length, bigendian, word, sgned, bitstream);
}
#ifndef WUVORBIS_WITHOUT_CROSSLAP
WU_EXPORT int wu_ov_crosslap(OggVorbis_File* a, OggVorbis_File* b) {
  return ov_crosslap(a, b);
}
#endif
