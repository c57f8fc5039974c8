#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "setup/configuration_flags.h"

namespace mixotron::setup {

// One of the five hardware set-ups the window offers, one speed button each, left
// to right: its name (the button's hint) and the three flags it stands for.
struct HardwareConfiguration {
  std::string_view hint;
  bool use3DCard;
  bool useTwoCards;
  bool useMixTable;

  // Sets the three hardware flags of `flags` to this configuration's.
  void applyTo(ConfigurationFlags& flags) const;

  // The index (0..4) of the button that goes down for stored flags; none when
  // the flags form no valid configuration.
  static std::optional<int> indexOf(const ConfigurationFlags& flags);
};

inline constexpr int kHardwareConfigurationCount = 5;

inline constexpr std::array<HardwareConfiguration, kHardwareConfigurationCount>
    kHardwareConfigurations = {{
        {"One normal sound card", false, false, false},
        {"One 3D sound card with two outputs", true, false, false},
        {"Two sound cards", false, true, false},
        {"One 3D sound card with two outputs and a real mixtable", true, false, true},
        {"Two sound cards and a real mixtable", false, true, true},
    }};

}  // namespace mixotron::setup
