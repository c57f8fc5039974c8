/*
 * Builds the MIDI learn dialog around a MidiLearner. A change of action, deck or view restarts the
 * learner. Each controller message given to observe may show a new mapping line and enable Save,
 * and Save passes the binding to the saver. List rows follow kMixerActions in order, so a row
 * number indexes it directly.
 */
#include "mixer/surface/midi_learn_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mixotron {

namespace {

// Deck values in the order of the deck box's entries; the box's current index picks one.
constexpr int kDeckChoices[] = {0, 1, kActiveDeck};

}  // namespace

MidiLearnWindow::MidiLearnWindow(QWidget* parent, Save saver)
    : QDialog(parent), save_(std::move(saver)) {
  setWindowTitle("MIDI Learn");
  // Not modal, so the other windows stay usable while this one is open.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("1. Pick an action and a deck.  2. Move a control.  3. Save."));

  actions_ = new QListWidget(this);
  for (const MixerActionInfo& info : kMixerActions) actions_->addItem(QString::fromUtf8(info.name.data(), int(info.name.size())));
  actions_->setCurrentRow(0);
  layout->addWidget(actions_, 1);

  auto* choices = new QHBoxLayout;
  deck_ = new QComboBox(this);
  deck_->addItems({"Deck 0 (left)", "Deck 1 (right)", "Active deck"});
  choices->addWidget(new QLabel("Deck:"));
  choices->addWidget(deck_);
  index_ = new QSpinBox(this);
  index_->setRange(0, 5);
  choices->addWidget(new QLabel("View:"));
  choices->addWidget(index_);
  layout->addLayout(choices);

  line_ = new QLabel(this);
  line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_ = new QLabel(this);
  inputs_ = new QLabel(this);
  inputs_->setWordWrap(true);
  layout->addWidget(line_);
  layout->addWidget(status_);
  layout->addWidget(inputs_);

  errors_ = new QPlainTextEdit(this);
  errors_->setReadOnly(true);
  errors_->setMaximumHeight(90);
  layout->addWidget(errors_);

  auto* buttons = new QDialogButtonBox(this);
  saveButton_ = buttons->addButton("Save", QDialogButtonBox::AcceptRole);
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(buttons);

  QObject::connect(actions_, &QListWidget::currentRowChanged, this, [this] { restart(); });
  QObject::connect(deck_, &QComboBox::currentIndexChanged, this, [this] { restart(); });
  QObject::connect(index_, &QSpinBox::valueChanged, this, [this] { restart(); });
  QObject::connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  QObject::connect(close, &QPushButton::clicked, this, &QDialog::close);
  // Starts the learner on the first action and deck, so observe has an action before any widget is
  // touched.
  restart();
}

void MidiLearnWindow::restart() {
  // currentRow is -1 when no row is selected, and row 0 is used then; the clamp below guards the
  // deck box the same way.
  const int row = std::max(0, actions_->currentRow());
  const MixerActionInfo& info = kMixerActions[static_cast<size_t>(row)];
  // The learner also stores kActiveDeck for actions without a deck, whatever the box says.
  deck_->setEnabled(info.takesDeck);
  index_->setEnabled(info.kind == ActionKind::Index);
  learner_.start(info.action, kDeckChoices[std::clamp(deck_->currentIndex(), 0, 2)], index_->value());
  line_->setText("Move a control on the controller...");
  saveButton_->setEnabled(false);
}

void MidiLearnWindow::observe(const MidiMessage& message) {
  // Only a changed line updates the window: moving the same control again, or a message unfit for
  // the action, leaves the line and Save as they are. Clearing the status drops an earlier Saved
  // or Not saved text.
  if (!learner_.observe(message) || !learner_.binding()) return;
  line_->setText(QString::fromStdString(formatMidiMappingLine(*learner_.binding())));
  saveButton_->setEnabled(true);
  status_->clear();
}

void MidiLearnWindow::save() {
  if (!learner_.binding()) return;
  std::string error;
  // On success the learner restarts with the same choices while the saved line stays shown; on
  // failure the binding is kept, so Save can be pressed again.
  if (save_(*learner_.binding(), error)) {
    status_->setText("Saved: " + line_->text());
    const MixerActionInfo& info = kMixerActions[static_cast<size_t>(std::max(0, actions_->currentRow()))];
    learner_.start(info.action, kDeckChoices[std::clamp(deck_->currentIndex(), 0, 2)], index_->value());
    saveButton_->setEnabled(false);
  } else {
    status_->setText(QString::fromStdString("Not saved: " + error));
  }
}

void MidiLearnWindow::showMappingErrors(const std::vector<std::string>& errors) {
  QString text;
  for (const std::string& error : errors) text += QString::fromStdString(error) + "\n";
  errors_->setPlainText(text.isEmpty() ? QString("The mappings have no damaged lines.") : text);
}

void MidiLearnWindow::setInputs(const std::vector<std::string>& names) {
  QString text = "Controllers: ";
  if (names.empty()) text += "none found yet";
  for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + QString::fromStdString(names[i]);
  inputs_->setText(text);
}

// Empty after a successful save, since the learner was restarted, though line_ still shows the
// saved text.
QString MidiLearnWindow::learntLine() const { return learner_.binding() ? line_->text() : QString(); }
QString MidiLearnWindow::statusText() const { return status_->text(); }
QString MidiLearnWindow::errorText() const { return errors_->toPlainText(); }

}  // namespace mixotron
