#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/sound_device_list.h"
#include "setup/setup_settings.h"

namespace mixotron::setup {

// The sound devices the four drop-down lists offer, in one order, so a position in
// any list is a position here. The first entry is the system's default device,
// which has no identifier (stored as no value at all); the devices of the sound
// server follow in its order, each with the identifier the mixer opens it by.
class DeviceList {
 public:
  struct Entry {
    std::string description;
    std::optional<SoundDeviceId> id;
  };

  static constexpr const char* kDefaultDeviceDescription = "Default sound device";

  explicit DeviceList(const std::vector<platform::SoundDeviceEntry>& devices);
  // The devices the sound server offers now.
  static DeviceList fromSoundServer();

  const std::vector<Entry>& entries() const { return entries_; }
  int size() const { return static_cast<int>(entries_.size()); }

  // The position to select for a stored device value: for none, the first entry
  // without an identifier; else the first entry whose identifier equals the
  // stored bytes. Position 0 when nothing fits (a card that was removed).
  int selectStored(const SetupSettings::StoredDevice& stored) const;

  // The identifier at `position`; none for the default device and for a position
  // outside the list (nothing chosen).
  std::optional<SoundDeviceId> deviceAt(int position) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace mixotron::setup
