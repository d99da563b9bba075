/*
 * Restores the sound subsystem's process-wide state by replacing the wave cache and resetting the
 * device layer and the report list.
 */
#include "sound/ProcessState.h"

#include <memory>

#include "sound/SoundFormat.h"
#include "sound/ddsd7.h"
#include "sound/uWaveDataManager.h"

namespace kiv {

void ResetSoundState() {
  WaveDataManager = std::make_unique<TWaveDataManager>();
  ResetDDSDProcessState();
  ForgetReportedSounds();
}

}  // namespace kiv
