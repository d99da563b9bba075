// The sound formats the engine plays, and the one report of a sound whose
// format it cannot play.
#pragma once
#include <cstdint>
#include <string_view>

namespace kiv {

// Mono or stereo at 44100 or 22050 Hz as they are, or at any rate the
// resampler takes.
bool PlayableSoundFormat(int32_t channels, int32_t rate);

// Logs that the sound Name has a format the engine cannot play: once per
// name in a run, however often it is loaded.
void ReportUnplayableSound(std::string_view name);

// Forgets the names reported so far, as at the start of a run.
void ForgetReportedSounds();

}  // namespace kiv
