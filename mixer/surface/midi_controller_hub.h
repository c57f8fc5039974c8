#pragma once

#include "mixer/surface/midi_led_feedback.h"
#include "mixer/surface/midi_learner.h"
#include "mixer/surface/midi_stream_parser.h"
#include "mixer/surface/midi_translator.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QWidget;

namespace mixotron {

namespace platform {
class MidiPorts;
}

class MidiLearnWindow;
class MixerCommandHost;
class MixerCommands;

// The MIDI controllers of the mixer: opens every controller there is and every one
// plugged in later (the port list is looked at every second), reads their
// messages through the mappings into the command layer, keeps their lights on the
// decks' state, and runs the learn window.
//
// Threads: user-interface thread. Messages reach it from the MIDI library's
// threads through MidiPorts' lock-free rings and wake-up descriptor; a command runs
// as soon as the event loop sees that descriptor, like any other input.
class MidiControllerHub : public QObject {
 public:
  static constexpr int kHotPlugPeriodMs = 1000;
  static constexpr int kLightPeriodMs = 50;

  // `commands` and `host` outlive the hub; `windowParent` owns the learn window.
  MidiControllerHub(MixerCommands& commands, MixerCommandHost& host, QWidget* windowParent,
                    std::filesystem::path shippedFolder, std::filesystem::path userFolder);
  ~MidiControllerHub() override;

  // Reads the mappings again (after a learn, or when the DJ edited a file).
  void reloadMappings();
  // Opens the learn window (F7), or brings it forward.
  void openLearnWindow();

  // Reads what the controllers sent and acts on it (what the descriptor's wake-up
  // runs; public for the benchmark and the tests).
  void takeInput();
  // Looks for controllers plugged in or unplugged.
  void refreshPorts();
  // Sends the lights whose state changed.
  void updateLights();

  const std::vector<std::string>& mappingErrors() const { return mappingErrors_; }
  const std::vector<std::string>& openInputs() const { return inputNames_; }

 private:
  class HostValues;
  void handle(const MidiMessage& message);
  void log(const std::string& text) const;
  bool saveLearned(const MidiBinding& binding, std::string& error);

  MixerCommands& commands_;
  MixerCommandHost& host_;
  QWidget* windowParent_;
  std::filesystem::path shippedFolder_;
  std::filesystem::path userFolder_;
  std::unique_ptr<HostValues> values_;
  std::unique_ptr<platform::MidiPorts> ports_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::map<int, MidiStreamParser> parsers_;  // by input id
  std::vector<std::string> inputNames_;
  std::map<int, std::string> inputNameById_;
  std::unique_ptr<MidiTranslator> translator_;
  std::unique_ptr<MidiLedFeedback> lights_;
  std::vector<std::string> mappingErrors_;
  std::vector<MidiCommand> commandsOut_;
  std::vector<uint8_t> lightBytes_;
  QPointer<MidiLearnWindow> learnWindow_;
  QTimer hotPlugTimer_;
  QTimer lightTimer_;
};

// The mixer's controllers at start-up: the shipped mappings beside the program, the
// user's in their configuration folder; `openLearn` is pointed at the learn window.
std::unique_ptr<MidiControllerHub> startMidiControllers(MixerCommands& commands, MixerCommandHost& host,
                                                        QWidget* windowParent, std::function<void()>& openLearn);

}  // namespace mixotron
