#include "setup/configuration_view.h"

namespace mixotron::setup {

namespace {

const char* outputName(bool front) { return front ? "Front output" : "Rear output"; }

}  // namespace

ConfigurationView ConfigurationView::of(const ConfigurationFlags& flags) {
  ConfigurationView view;
  view.panel1 = !flags.use3DCard && !flags.useTwoCards;
  view.panel2 = flags.use3DCard;
  view.panel3 = flags.useTwoCards;

  // With a mixing table each output carries one deck to one channel of the table;
  // without one, the second output is the DJ's headphones.
  const bool table = flags.useMixTable;
  view.label3 = table ? "Sound card for the Left channel" : "Sound card for the Main output";
  view.label11 = table ? "Sound card for the Right channel" : "Sound card for the Headset output";

  const bool firstFront = firstOutputIsFront(flags.swap3DOutput);
  view.label1 = std::string(table ? "Left Channel = " : "Main output = ") + outputName(firstFront);
  view.label2 =
      std::string(table ? "Right Channel = " : "Headset output = ") + outputName(!firstFront);
  return view;
}

}  // namespace mixotron::setup
