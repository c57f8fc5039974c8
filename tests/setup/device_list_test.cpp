// The device list of the four drop-down lists, and how a stored device is found in
// it again.
#include "setup/device_list.h"

#include <gtest/gtest.h>

namespace mixotron::setup {
namespace {

using platform::soundDeviceIdOf;

std::vector<uint8_t> bytesOf(const SoundDeviceId& id) { return {id.begin(), id.end()}; }

DeviceList threeCards() {
  return DeviceList({{"Built-in Audio", soundDeviceIdOf("Built-in Audio")},
                     {"USB Audio", soundDeviceIdOf("USB Audio")},
                     {"HDMI", soundDeviceIdOf("HDMI")}});
}

TEST(DeviceListTest, DefaultDeviceComesFirstWithoutAnIdentifier) {
  const DeviceList list = threeCards();
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list.entries()[0].description, DeviceList::kDefaultDeviceDescription);
  EXPECT_FALSE(list.entries()[0].id);
  EXPECT_EQ(list.entries()[2].description, "USB Audio");
  EXPECT_EQ(list.deviceAt(2), soundDeviceIdOf("USB Audio"));
  // No device without a sound server: the default device is still there to choose.
  EXPECT_EQ(DeviceList({}).size(), 1);
}

TEST(DeviceListTest, StoredDeviceIsFoundByItsBytes) {
  const DeviceList list = threeCards();
  std::vector<uint8_t> prefix = bytesOf(soundDeviceIdOf("USB Audio"));
  prefix.resize(8);
  struct Case {
    const char* what;
    SetupSettings::StoredDevice stored;
    int position;
  };
  const Case cases[] = {
      {"no value: the default device", std::nullopt, 0},
      {"a present card", bytesOf(soundDeviceIdOf("USB Audio")), 2},
      {"the last card", bytesOf(soundDeviceIdOf("HDMI")), 3},
      {"a card that was removed", bytesOf(soundDeviceIdOf("Old Card")), 0},
      {"the start of a card's identifier", prefix, 0},
      {"no bytes at all", std::vector<uint8_t>{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(list.selectStored(c.stored), c.position) << c.what;
}

TEST(DeviceListTest, PositionOutsideTheListIsTheDefaultDevice) {
  const DeviceList list = threeCards();
  EXPECT_EQ(list.deviceAt(-1), std::nullopt);  // nothing chosen
  EXPECT_EQ(list.deviceAt(4), std::nullopt);
  EXPECT_EQ(list.deviceAt(0), std::nullopt);
}

}  // namespace
}  // namespace mixotron::setup
