/*
 * Makes an Ogg Theora clip, with Vorbis sound when asked, by running a gst-launch-1.0 pipeline. It
 * returns whether a non-empty file appeared.
 */
#include "support/TestClips.h"

#include <string>

#include "support/XTools.h"

namespace kiv::test {

bool MakeTestClip(const std::filesystem::path& File, const TClipSpec& Spec, std::string* Error) {
  std::error_code code;
  std::filesystem::create_directories(File.parent_path(), code);
  const double seconds = double(Spec.Frames) / Spec.Fps;
  // For example, 30 frames at 30 fps is one second, which gives 44100 samples. That is 43 audio
  // buffers of 1024, because the integer division drops the rest.
  const int samples = int(seconds * 44100);
  std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(Spec.Frames) +
                        " pattern=" + Spec.Pattern + " ! video/x-raw,width=" + std::to_string(Spec.Width) +
                        ",height=" + std::to_string(Spec.Height) + ",framerate=" + std::to_string(Spec.Fps) +
                        "/1 ! theoraenc ! queue ! oggmux name=mux ! filesink location='" + File.string() +
                        "'";
  if (Spec.Sound)
    command += " audiotestsrc samplesperbuffer=1024 num-buffers=" + std::to_string(samples / 1024) +
               " ! audio/x-raw,rate=44100 ! audioconvert ! vorbisenc ! queue ! mux.";
  int status = -1;
  const std::string output = RunCommand(command + " 2>&1", &status);
  // The error_code overload of file_size reports a missing file through code instead of throwing.
  const bool made = status == 0 && std::filesystem::file_size(File, code) > 0 && !code;
  // The output includes stderr because of the 2>&1 redirection.
  if (!made && Error) *Error = output;
  return made;
}

}  // namespace kiv::test
