#include "setup/configuration_flags.h"

namespace mixotron::setup {

// The mixer also refuses a 3D card without DirectSound; the window has no control
// for DirectSound, so that pair is not one of its configurations to choose from:
// it is offered as a fix instead (SetupForm::offerDirectSound).
bool ConfigurationFlags::validHardware() const {
  if (use3DCard && useTwoCards) return false;
  if (useMixTable && !use3DCard && !useTwoCards) return false;
  return true;
}

}  // namespace mixotron::setup
