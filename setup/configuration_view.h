#pragma once

#include <string>

#include "setup/configuration_flags.h"

namespace mixotron::setup {

// What the window shows for a state of its flags: which of the three panels are
// visible and the captions that name the outputs.
//
// The panels follow the card flags alone, so after an invalid start (3D card and
// two cards) the 3D panel and the two-card panel show together until the user
// picks a configuration.
struct ConfigurationView {
  bool panel1 = false;  // one card
  bool panel2 = false;  // the 3D card
  bool panel3 = false;  // two cards
  std::string label1;   // beside the 3D card's first Test button
  std::string label2;   // beside its second
  std::string label3;   // over the first card's list
  std::string label11;  // over the second card's list

  static ConfigurationView of(const ConfigurationFlags& flags);

  // The 3D card's output that the first line of the 3D panel (Label1 and the Test
  // button beside it) stands for: the rear one, or the front one when swapped.
  // The second line stands for the other output.
  static bool firstOutputIsFront(bool swap3DOutput) { return swap3DOutput; }
};

}  // namespace mixotron::setup
