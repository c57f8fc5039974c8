#include "setup/configuration_flags.h"

namespace mixotron::setup {

// The mixer also refuses a 3D card without DirectSound, but the window has no
// control for DirectSound and carries it through untouched, so that pair is not
// the window's to judge.
bool ConfigurationFlags::validHardware() const {
  if (use3DCard && useTwoCards) return false;
  if (useMixTable && !use3DCard && !useTwoCards) return false;
  return true;
}

}  // namespace mixotron::setup
