/*
 * Judges from environment variables and files whether any sound output may exist.
 * SoundPlacesOfThisMachine gathers the places, and MayHaveSoundOutput checks them from the
 * cheapest test to the folder scan, stopping at the first hit.
 */
#include "platform/sound_output_places.h"

#include <cstdlib>
#include <system_error>

namespace kiv::platform {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, which MayHaveSoundOutput treats as absent.
  return value ? value : "";
}

bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload does not throw, and a path that cannot be checked counts as missing.
  return !path.empty() && std::filesystem::exists(path, error);
}

bool HasPlaybackDevice(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.empty()) return false;
  // An error opening or advancing the listing ends the loop and answers false.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // "pcmC0D0p" matches; a capture device such as "pcmC0D0c" or the "controlC0" node does not.
    if (name.size() > 5 && name.compare(0, 4, "pcmC") == 0 && name.back() == 'p') return true;
  }
  return false;
}

}  // namespace

TSoundPlaces SoundPlacesOfThisMachine() {
  TSoundPlaces places;
  places.driver = Environment("SDL_AUDIODRIVER");
  places.pulseServer = Environment("PULSE_SERVER");
  places.runtimeFolder = Environment("XDG_RUNTIME_DIR");
  places.homeFolder = Environment("HOME");
  places.configFolder = "/etc";
  places.deviceFolder = "/dev/snd";
  return places;
}

bool MayHaveSoundOutput(const TSoundPlaces& places) {
  if (!places.driver.empty() || !places.pulseServer.empty()) return true;
  if (!places.runtimeFolder.empty() &&
      (Exists(places.runtimeFolder / "pulse" / "native") || Exists(places.runtimeFolder / "pipewire-0")))
    return true;
  if (!places.homeFolder.empty() && Exists(places.homeFolder / ".asoundrc")) return true;
  if (!places.configFolder.empty() && Exists(places.configFolder / "asound.conf")) return true;
  return HasPlaybackDevice(places.deviceFolder);
}

}  // namespace kiv::platform
