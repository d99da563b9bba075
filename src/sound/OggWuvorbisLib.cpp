#include "sound/OggWuvorbisLib.h"

#include <memory>

#include "platform/dynlib.h"

namespace kiv {

namespace {

// The exports in their load order.
const char* const kExports[] = {
    "wu_SetCPUType",        "wu_DetectCPU",         "wu_ScaleOutput",           "wu_ov_info",
    "wu_ov_clear",          "wu_ov_open_callbacks", "wu_ov_test_callbacks",     "wu_ov_test_open",
    "wu_ov_bitrate",        "wu_ov_bitrate_instant", "wu_ov_streams",           "wu_ov_serialnumber",
    "wu_ov_seekable",       "wu_ov_raw_total",      "wu_ov_time_total",         "wu_ov_pcm_total",
    "wu_ov_raw_seek",       "wu_ov_pcm_seek",       "wu_ov_pcm_seek_page",      "wu_ov_time_seek",
    "wu_ov_time_seek_page", "wu_ov_raw_seek_lap",   "wu_ov_pcm_seek_lap",       "wu_ov_pcm_seek_page_lap",
    "wu_ov_time_seek_lap",  "wu_ov_time_seek_page_lap", "wu_ov_raw_tell",       "wu_ov_pcm_tell",
    "wu_ov_time_tell",      "wu_ov_comment",        "wu_ov_read_float",         "wu_ov_read",
    "wu_ov_crosslap",
};
constexpr size_t kExportCount = sizeof kExports / sizeof kExports[0];
static_assert(kExportCount == 33);

struct TVorbisFileDLL {
  platform::TDynamicLibrary library;
  void* exports[kExportCount] = {};
};

std::unique_ptr<TVorbisFileDLL> gVorbis;

}  // namespace

bool LoadVorbisDll(std::string_view path, std::string* error) {
  FreeVorbisDll();
  auto dll = std::make_unique<TVorbisFileDLL>();
  if (!dll->library.Load(path)) {
    if (error) *error = dll->library.Error();
    return false;
  }
  for (size_t i = 0; i < kExportCount; ++i) {
    dll->exports[i] = dll->library.FindExport(kExports[i]);
    if (!dll->exports[i]) {
      if (error) *error = dll->library.Error();
      return false;
    }
  }
  gVorbis = std::move(dll);
  return true;
}

void FreeVorbisDll() { gVorbis.reset(); }

bool VorbisDllLoaded() { return gVorbis != nullptr; }

}  // namespace kiv
