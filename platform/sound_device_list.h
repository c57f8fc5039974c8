#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron::platform {

// A sound output device's identifier as the settings store it: the first 16 bytes
// of the SHA-1 of the device's name, so it names the same device after a restart
// (the sound server's own indexes change when devices come and go).
using SoundDeviceId = std::array<uint8_t, 16>;

struct SoundDeviceEntry {
  std::string name;  // as the sound server names it, for showing to the user
  SoundDeviceId id;
};

SoundDeviceId soundDeviceIdOf(std::string_view deviceName);

// The output devices the sound server offers now, in its order. The default
// device is not among them: it is chosen by giving no identifier at all.
std::vector<SoundDeviceEntry> listSoundDevices();

}  // namespace mixotron::platform
