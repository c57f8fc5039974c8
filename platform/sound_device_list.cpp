#include "platform/sound_device_list.h"

#include "platform/sha1.h"

#include <SDL.h>

#include <algorithm>

namespace mixotron::platform {

SoundDeviceId soundDeviceIdOf(std::string_view deviceName) {
  const std::array<uint8_t, 20> digest = sha1(deviceName);
  SoundDeviceId id{};
  std::copy_n(digest.begin(), id.size(), id.begin());
  return id;
}

std::vector<SoundDeviceEntry> listSoundDevices() {
  std::vector<SoundDeviceEntry> devices;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return devices;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) {
      devices.push_back({name, soundDeviceIdOf(name)});
    }
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return devices;
}

}  // namespace mixotron::platform
