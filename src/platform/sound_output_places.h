// Whether a machine has anywhere to play sound: a driver the player named, a
// sound server, an ALSA configuration of its own or a sound card. Where
// there is none, opening the system's default sound device can only fail,
// and giving up on it costs time (SDL's ALSA driver takes up to 100 ms to
// stop), so the sound device goes straight to its silent stand-in.
#pragma once
#include <filesystem>
#include <string>

namespace kiv::platform {

// The places looked at; SoundPlacesOfThisMachine fills them from the
// environment and the system's usual folders.
struct TSoundPlaces {
  std::string driver;       // SDL_AUDIODRIVER
  std::string pulseServer;  // PULSE_SERVER
  std::filesystem::path runtimeFolder;  // XDG_RUNTIME_DIR: the servers' sockets
  std::filesystem::path homeFolder;     // HOME: the player's .asoundrc
  std::filesystem::path configFolder;   // /etc: asound.conf
  std::filesystem::path deviceFolder;   // /dev/snd: the cards' playback devices
};

TSoundPlaces SoundPlacesOfThisMachine();

// True when any of the places offers something to play on: a named driver or
// sound server, a PulseAudio or PipeWire socket, an ALSA configuration file,
// or a playback device ("pcmC<card>D<device>p").
bool MayHaveSoundOutput(const TSoundPlaces& places);

}  // namespace kiv::platform
