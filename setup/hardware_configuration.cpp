#include "setup/hardware_configuration.h"

namespace mixotron::setup {

void HardwareConfiguration::applyTo(ConfigurationFlags& flags) const {
  flags.use3DCard = use3DCard;
  flags.useTwoCards = useTwoCards;
  flags.useMixTable = useMixTable;
}

// The tests go in the window's order (the mixing-table set-ups first), which for a
// valid combination is the one configuration whose flags are exactly these.
std::optional<int> HardwareConfiguration::indexOf(const ConfigurationFlags& flags) {
  if (!flags.validHardware()) return std::nullopt;
  if (flags.use3DCard && flags.useMixTable) return 3;
  if (flags.useTwoCards && flags.useMixTable) return 4;
  if (flags.use3DCard) return 1;
  if (flags.useTwoCards) return 2;
  return 0;
}

}  // namespace mixotron::setup
