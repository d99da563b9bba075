// Whether a machine may have anywhere to play sound, from the places a sound
// driver, server, configuration or card shows itself.
#include "platform/sound_output_places.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support/TempDir.h"

namespace kiv::platform {
namespace {

// MayHaveSoundOutput is true on any single sign; each case starts from an emptied root, so files
// made by an earlier case cannot count for a later one.
TEST(SoundOutputPlaces, AnyOneSignOfASoundOutputIsEnough) {
  test::TTempDir root;
  auto touch = [&](const std::string& relative) {
    const std::filesystem::path path = root.Path() / relative;
    std::filesystem::create_directories(path.parent_path());
    // An empty file is enough, because only whether the file exists is tested.
    std::ofstream(path) << "";
  };
  const struct {
    const char* name;
    std::function<void(TSoundPlaces&)> give;
    bool expected;
  } cases[] = {
      {"nothing", [](TSoundPlaces&) {}, false},
      {"a named driver", [](TSoundPlaces& p) { p.driver = "pulseaudio"; }, true},
      {"a named server", [](TSoundPlaces& p) { p.pulseServer = "tcp:host"; }, true},
      {"a PulseAudio socket", [&](TSoundPlaces&) { touch("run/pulse/native"); }, true},
      {"a PipeWire socket", [&](TSoundPlaces&) { touch("run/pipewire-0"); }, true},
      {"the player's ALSA settings", [&](TSoundPlaces&) { touch("home/.asoundrc"); }, true},
      {"the system's ALSA settings", [&](TSoundPlaces&) { touch("etc/asound.conf"); }, true},
      {"a playback device", [&](TSoundPlaces&) { touch("snd/pcmC0D0p"); }, true},
      {"only a capture device and controls", [&](TSoundPlaces&) {
         // A device name that differs from the playback case only in its last letter, together
         // with a control entry, does not count as a place to play sound.
         touch("snd/pcmC0D0c");
         touch("snd/controlC0");
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing and making the root again clears whatever the previous case touched.
    std::filesystem::remove_all(root.Path());
    std::filesystem::create_directories(root.Path());
    TSoundPlaces places;
    places.runtimeFolder = root.Path() / "run";
    places.homeFolder = root.Path() / "home";
    places.configFolder = root.Path() / "etc";
    places.deviceFolder = root.Path() / "snd";
    // give runs after the folders are set, so touch writes under them; driver and server are set
    // on places directly.
    c.give(places);
    EXPECT_EQ(MayHaveSoundOutput(places), c.expected);
  }
}

}  // namespace
}  // namespace kiv::platform
