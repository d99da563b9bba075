/*
 * Decides which channel counts and rates can be played, and logs each unplayable sound name at
 * most once per run, with a mutex guarding the set of names.
 */
#include "sound/SoundFormat.h"

#include <mutex>
#include <set>
#include <string>

#include "foundation/ErrorLogLib.h"
#include "sound/SoundResampler.h"
#include "sound/SoundTexts.h"

namespace kiv {

bool PlayableSoundFormat(int32_t channels, int32_t rate) {
  return (channels == 1 || channels == 2) && (rate == 44100 || rate == 22050 || ResamplableRate(rate));
}

namespace {

// The names reported in this run.
std::mutex gUnplayableReportLock;
std::set<std::string, std::less<>> gUnplayableReported;

}  // namespace

void ReportUnplayableSound(std::string_view name) {
  {
    std::lock_guard guard(gUnplayableReportLock);
    // emplace fails for a name already reported. The log is written after the lock is released.
    if (!gUnplayableReported.emplace(name).second) return;
  }
  LogError(std::string(sound_texts::kUnplayableFormat) + std::string(name));
}

void ForgetReportedSounds() {
  std::lock_guard guard(gUnplayableReportLock);
  gUnplayableReported.clear();
}

}  // namespace kiv
