#include "setup/device_list.h"

#include <algorithm>

namespace mixotron::setup {

DeviceList::DeviceList(const std::vector<platform::SoundDeviceEntry>& devices) {
  entries_.push_back({kDefaultDeviceDescription, std::nullopt});
  for (const platform::SoundDeviceEntry& device : devices) {
    entries_.push_back({device.name, device.id});
  }
}

DeviceList DeviceList::fromSoundServer() { return DeviceList(platform::listSoundDevices()); }

int DeviceList::selectStored(const SetupSettings::StoredDevice& stored) const {
  auto fits = [&](const Entry& entry) {
    if (!stored) return !entry.id.has_value();
    return entry.id &&
           std::equal(stored->begin(), stored->end(), entry.id->begin(), entry.id->end());
  };
  const auto found = std::find_if(entries_.begin(), entries_.end(), fits);
  return found == entries_.end() ? 0 : static_cast<int>(found - entries_.begin());
}

std::optional<SoundDeviceId> DeviceList::deviceAt(int position) const {
  if (position < 0 || position >= size()) return std::nullopt;
  return entries_[static_cast<size_t>(position)].id;
}

}  // namespace mixotron::setup
