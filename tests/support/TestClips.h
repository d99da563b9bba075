// Movie clips made at test time with GStreamer's gst-launch-1.0 (never kept
// in the sources): a moving test pattern with a tone, Theora and Vorbis in
// Ogg.
#pragma once
#include <filesystem>
#include <string>

namespace kiv::test {

struct TClipSpec {
  int Width = 320;
  int Height = 240;
  int Fps = 30;
  int Frames = 90;
  // videotestsrc's pattern: "ball" is a white ball moving over black.
  std::string Pattern = "ball";
  bool Sound = true;
};

// Writes the clip to File; false (with gst-launch's output in Error) when it
// could not be made.
bool MakeTestClip(const std::filesystem::path& File, const TClipSpec& Spec = {},
                  std::string* Error = nullptr);

}  // namespace kiv::test
