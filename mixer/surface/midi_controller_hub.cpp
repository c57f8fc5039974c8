#include "mixer/surface/midi_controller_hub.h"

#include "mixer/deck/deck.h"
#include "mixer/surface/midi_learn_window.h"
#include "mixer/surface/midi_mapping_files.h"
#include "mixer/surface/mixer_commands.h"
#include "platform/midi_ports.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

namespace mixotron {

// The mixer's present values for soft takeover, on the 0..1 of the faders.
class MidiControllerHub::HostValues : public MidiValueSource {
 public:
  explicit HostValues(MixerCommandHost& host) : host_(host) {}

  std::optional<double> currentValue(MixerAction action, int deck) const override {
    const int d = deck == kActiveDeck ? host_.activeDeckIndex() : deck;
    if (d != 0 && d != 1) return std::nullopt;
    switch (action) {
      case MixerAction::Pitch: {
        const Deck* dk = host_.deckAt(d);
        if (!dk) return std::nullopt;
        constexpr double kSpan = MixerCommands::kHighestPitch - MixerCommands::kLowestPitch;
        return (dk->pitch.load(std::memory_order_relaxed) - MixerCommands::kLowestPitch) / kSpan;
      }
      case MixerAction::Level:
        return host_.deckLevels()[d] / double(MixerCommands::kFullLevel);
      case MixerAction::CueLevel:
        return host_.cueLevel() / double(MixerCommands::kFullLevel);
      default:
        return std::nullopt;
    }
  }

 private:
  MixerCommandHost& host_;
};

MidiControllerHub::MidiControllerHub(MixerCommands& commands, MixerCommandHost& host, QWidget* windowParent,
                                     std::filesystem::path shippedFolder, std::filesystem::path userFolder)
    : commands_(commands),
      host_(host),
      windowParent_(windowParent),
      shippedFolder_(std::move(shippedFolder)),
      userFolder_(std::move(userFolder)),
      values_(std::make_unique<HostValues>(host)),
      ports_(std::make_unique<platform::MidiPorts>("Mixotron")) {
  reloadMappings();
  if (ports_->descriptor() >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(ports_->descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { takeInput(); });
  }
  QObject::connect(&hotPlugTimer_, &QTimer::timeout, this, [this] { refreshPorts(); });
  QObject::connect(&lightTimer_, &QTimer::timeout, this, [this] {
    // Without a descriptor the input is polled with the lights.
    if (!notifier_) takeInput();
    updateLights();
  });
  refreshPorts();
  hotPlugTimer_.start(kHotPlugPeriodMs);
  lightTimer_.start(kLightPeriodMs);
}

MidiControllerHub::~MidiControllerHub() {
  if (learnWindow_) delete learnWindow_.data();
  notifier_.reset();
  ports_.reset();
}

void MidiControllerHub::log(const std::string& text) const { std::fprintf(stderr, "mixotron: %s\n", text.c_str()); }

void MidiControllerHub::reloadMappings() {
  MidiMappings mappings = loadMidiMappings(shippedFolder_, userFolder_);
  mappingErrors_ = std::move(mappings.errors);
  for (const std::string& error : mappingErrors_) log("controller mapping: " + error);
  translator_ = std::make_unique<MidiTranslator>(std::move(mappings.bindings));
  lights_ = std::make_unique<MidiLedFeedback>(translator_->bindings());
  if (learnWindow_) learnWindow_->showMappingErrors(mappingErrors_);
}

void MidiControllerHub::refreshPorts() {
  bool outputOpened = false;
  for (const platform::MidiPortChange& change : ports_->refresh()) {
    log(std::string("MIDI ") + (change.input ? "input " : "output ") + (change.opened ? "opened: " : "closed: ") +
        change.name);
    if (change.input && change.opened) {
      parsers_[change.id] = MidiStreamParser();
      inputNameById_[change.id] = change.name;
    } else if (change.input) {
      parsers_.erase(change.id);
      inputNameById_.erase(change.id);
    }
    outputOpened = outputOpened || (!change.input && change.opened);
  }
  inputNames_.clear();
  for (const auto& [id, name] : inputNameById_) inputNames_.push_back(name);
  for (const std::string& problem : ports_->takeProblems()) log("MIDI: " + problem);
  if (outputOpened) {
    // A controller plugged in shows the decks' state at once.
    lights_->resendAll();
    updateLights();
  }
}

void MidiControllerHub::takeInput() {
  ports_->drain([this](int input, const uint8_t* bytes, size_t count) {
    auto parser = parsers_.find(input);
    if (parser == parsers_.end()) return;
    parser->second.feed(bytes, count, [this](const MidiMessage& message) { handle(message); });
  });
  updateLights();
}

// While the learn window waits for a control, the controls teach and act on nothing.
void MidiControllerHub::handle(const MidiMessage& message) {
  if (learnWindow_ && learnWindow_->isVisible()) {
    learnWindow_->observe(message);
    return;
  }
  commandsOut_.clear();
  translator_->translate(message, values_.get(), commandsOut_);
  for (const MidiCommand& command : commandsOut_) {
    commands_.perform(command.action, command.deck, static_cast<float>(command.value));
  }
}

void MidiControllerHub::updateLights() {
  if (lights_->empty()) return;
  lightBytes_.clear();
  lights_->update([this](MixerAction action, int deck) { return commands_.isLit(action, deck); }, lightBytes_);
  for (size_t i = 0; i + 3 <= lightBytes_.size(); i += 3) ports_->sendToAll(lightBytes_.data() + i, 3);
}

bool MidiControllerHub::saveLearned(const MidiBinding& binding, std::string& error) {
  if (!saveLearnedMidiBinding(userFolder_ / "learned.map", binding, error)) {
    log("controller mapping not saved: " + error);
    return false;
  }
  reloadMappings();
  return true;
}

void MidiControllerHub::openLearnWindow() {
  if (!learnWindow_) {
    learnWindow_ = new MidiLearnWindow(
        windowParent_, [this](const MidiBinding& binding, std::string& error) { return saveLearned(binding, error); });
  }
  learnWindow_->showMappingErrors(mappingErrors_);
  learnWindow_->setInputs(inputNames_);
  learnWindow_->show();
  learnWindow_->raise();
  learnWindow_->activateWindow();
}

std::unique_ptr<MidiControllerHub> startMidiControllers(MixerCommands& commands, MixerCommandHost& host,
                                                        QWidget* windowParent, std::function<void()>& openLearn) {
  const std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
  auto hub = std::make_unique<MidiControllerHub>(commands, host, windowParent, shippedMidiMappingFolder(programFolder),
                                                 userMidiMappingFolder());
  openLearn = [hub = hub.get()] { hub->openLearnWindow(); };
  return hub;
}

}  // namespace mixotron
