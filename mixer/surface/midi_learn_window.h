#pragma once

#include "mixer/surface/midi_learner.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace mixotron {

// MIDI learn (F7): the DJ picks an action and a deck, moves a control, and saves
// the line to the user's mapping. Shows the damaged lines of the mappings, with
// their files and line numbers, and the controllers that are open.
class MidiLearnWindow : public QDialog {
 public:
  // save(binding, error) writes the line; false with `error` when it could not.
  using Save = std::function<bool(const MidiBinding&, std::string&)>;

  MidiLearnWindow(QWidget* parent, Save saver);

  // A message from a controller, while the window is shown.
  void observe(const MidiMessage& message);
  void showMappingErrors(const std::vector<std::string>& errors);
  void setInputs(const std::vector<std::string>& names);

  // For the tests: the controls a DJ uses.
  QListWidget* actionList() const { return actions_; }
  QComboBox* deckBox() const { return deck_; }
  QPushButton* saveButton() const { return saveButton_; }
  QString learntLine() const;
  QString statusText() const;
  QString errorText() const;

 private:
  void restart();
  void save();

  Save save_;
  MidiLearner learner_;
  QListWidget* actions_;
  QComboBox* deck_;
  QSpinBox* index_;
  QLabel* line_;
  QLabel* status_;
  QLabel* inputs_;
  QPlainTextEdit* errors_;
  QPushButton* saveButton_;
};

}  // namespace mixotron
