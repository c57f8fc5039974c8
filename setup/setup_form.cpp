#include "setup/setup_form.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "platform/settings_file.h"
#include "setup/configuration_view.h"
#include "setup/hardware_configuration.h"
#include "setup/messenger.h"
#include "setup/setup_look.h"
#include "setup/setup_settings.h"

namespace mixotron::setup {

namespace {

// The window's client area and the places of its controls, in pixels.
constexpr int kClientWidth = 713;
constexpr int kClientHeight = 270;
constexpr QRect kBevel4(8, 8, 697, 97);
constexpr int kSpeedButtonX[kHardwareConfigurationCount] = {18, 154, 290, 426, 562};
constexpr int kSpeedButtonY = 32;
constexpr QSize kSpeedButtonSize(132, 68);
constexpr QSize kConfigurationPictureSize(120, 56);
constexpr QRect kPanel1(232, 128, 249, 113);
constexpr QRect kPanel2(232, 112, 249, 153);
constexpr QRect kPanel3(104, 128, 505, 113);
constexpr int kDeviceListWidth = 233;
constexpr int kDeviceListHeight = 21;
// Buttons are 57 wide: the panels' Test buttons then line up with the right edge
// of the lists (3D panel) or their middle (one-card panel), and the two-card
// panel's "Swap" sits in the middle between its lists.
constexpr QSize kButtonSize(57, 25);
constexpr int kLabelHeight = 13;
// The options sit in the free corner under the configuration buttons, left of
// every panel.
constexpr QRect kCheckBox1(8, 247, 216, 17);
// The tempo range sits in the free corner right of every panel.
constexpr QRect kLabel12(617, 226, 88, 13);
constexpr QRect kComboBox5(617, 242, 88, 21);

const QString kWindowCaption = QStringLiteral("Mixotron Configuration");

QLabel* createLabel(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, kLabelHeight);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SetupForm::SetupForm(DeviceList devices, std::filesystem::path settingsFile, Messenger& messenger,
                     SoundTestPlayer::DeviceOpener opener)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      devices_(std::move(devices)),
      settingsFile_(std::move(settingsFile)),
      messenger_(messenger),
      testPlayer_(std::move(opener)) {
  setWindowTitle(kWindowCaption);
  setFixedSize(kClientWidth, kClientHeight);
  createConfigurationButtons();
  createPanel1();
  createPanel2();
  createPanel3();
  createOptions();
  createTempoRangeList();

  readSettings();
  if (startupError_) return;
  chooseStartingButton();
  Actualize(this);
  offerDirectSound(nullptr);
}

SetupForm::~SetupForm() = default;

// ---------------------------------------------------------------------------
// The controls

void SetupForm::createConfigurationButtons() {
  Bevel4 = new QFrame(this);
  Bevel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel4->setGeometry(kBevel4);
  Label5 = new QLabel(QStringLiteral("Choose a configuration according to your hardware"), this);
  Label5->setGeometry(16, 12, kBevel4.width() - 16, kLabelHeight);
  Label5->setAlignment(Qt::AlignCenter);

  SpeedButtonGroup = new QButtonGroup(this);
  SpeedButtonGroup->setExclusive(true);
  for (int i = 0; i < kHardwareConfigurationCount; ++i) {
    const QString hint = QString::fromLatin1(kHardwareConfigurations[i].hint.data(),
                                             kHardwareConfigurations[i].hint.size());
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
    button->setGeometry(QRect(QPoint(kSpeedButtonX[i], kSpeedButtonY), kSpeedButtonSize));
    button->setCheckable(true);
    button->setIcon(configurationPicture(i));
    button->setIconSize(kConfigurationPictureSize);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    // Speed buttons never took the keyboard focus; the lists and buttons below do.
    button->setFocusPolicy(Qt::NoFocus);
    SpeedButtonGroup->addButton(button, i);
    connect(button, &QToolButton::clicked, this, [this, button] { Actualize(button); });
    SpeedButtons[static_cast<size_t>(i)] = button;
  }
  SpeedButtons[0]->setChecked(true);
}

QFrame* SetupForm::createPanel(const QRect& place) {
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(place);
  panel->hide();  // Actualize shows the one the configuration needs
  return panel;
}

QComboBox* SetupForm::createDeviceList(QWidget* panel, int x, int y) {
  auto* list = new QComboBox(panel);
  list->setGeometry(x, y, kDeviceListWidth, kDeviceListHeight);
  for (const DeviceList::Entry& entry : devices_.entries()) {
    list->addItem(fromUtf8(entry.description));
  }
  return list;
}

QPushButton* SetupForm::createTestButton(QWidget* panel, int x, int y) {
  auto* button = new QPushButton(testPicture(), QStringLiteral("Test"), panel);
  button->setGeometry(QRect(QPoint(x, y), kButtonSize));
  button->setIconSize(QSize(16, 16));
  return button;
}

QPushButton* SetupForm::createSwapButton(QWidget* panel, int x, int y) {
  auto* button = new QPushButton(QStringLiteral("Swap"), panel);
  button->setGeometry(QRect(QPoint(x, y), kButtonSize));
  return button;
}

void SetupForm::createPanel1() {
  Panel1 = createPanel(kPanel1);
  Label7 = createLabel(Panel1, QStringLiteral("Sound card to use :"), 8, 12, kDeviceListWidth);
  ComboBox2 = createDeviceList(Panel1, 8, 28);
  BitBtn1 = createTestButton(Panel1, 96, 72);
  connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void SetupForm::createPanel2() {
  Panel2 = createPanel(kPanel2);
  Label8 = createLabel(Panel2, QStringLiteral("3D Sound card to use :"), 8, 12, kDeviceListWidth);
  ComboBox3 = createDeviceList(Panel2, 8, 28);
  // The captions reach up to their Test buttons.
  Label1 = createLabel(Panel2, QString(), 16, 62, 166);
  BitBtn2 = createTestButton(Panel2, 184, 56);
  Label2 = createLabel(Panel2, QString(), 16, 94, 166);
  BitBtn3 = createTestButton(Panel2, 184, 88);
  Button1 = createSwapButton(Panel2, 8, 120);
  connect(ComboBox3, &QComboBox::activated, this, [this] { ComboBox3Change(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Actualize(Button1); });
}

void SetupForm::createPanel3() {
  Panel3 = createPanel(kPanel3);
  Label3 = createLabel(Panel3, QString(), 8, 12, kDeviceListWidth);
  ComboBox1 = createDeviceList(Panel3, 8, 28);
  BitBtn4 = createTestButton(Panel3, 88, 56);
  Label11 = createLabel(Panel3, QString(), 264, 12, kDeviceListWidth);
  ComboBox4 = createDeviceList(Panel3, 264, 28);
  BitBtn5 = createTestButton(Panel3, 368, 56);
  Button2 = createSwapButton(Panel3, 224, 80);
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void SetupForm::createOptions() {
  CheckBox1 = new QCheckBox(QStringLiteral("Interpolated pitch"), this);
  CheckBox1->setGeometry(kCheckBox1);
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
}

void SetupForm::createTempoRangeList() {
  Label12 = createLabel(this, QStringLiteral("Tempo range :"), kLabel12.x(), kLabel12.y(),
                        kLabel12.width());
  ComboBox5 = new QComboBox(this);
  ComboBox5->setGeometry(kComboBox5);
  for (const uint32_t lowest : kTempoRangeChoices) {
    ComboBox5->addItem(lowest == 0 ? QStringLiteral("As found")
                                   : QStringLiteral("%1-%2").arg(lowest).arg(2 * lowest));
  }
  connect(ComboBox5, &QComboBox::activated, this, [this] { ComboBox5Change(); });
}

// ---------------------------------------------------------------------------
// Start-up

void SetupForm::readSettings() {
  std::optional<platform::SettingsKey> key =
      platform::SettingsKey::create(settingsFile_, kSettingsKeyPath);
  if (!key) {
    startupError_ = SetupSettings::unusableFileMessage(settingsFile_);
    return;
  }
  SetupSettings::Stored stored;
  if (std::optional<SetupSettings::ReadError> error = SetupSettings::read(*key, stored)) {
    startupError_ = SetupSettings::readErrorMessage(*error, settingsFile_);
    return;
  }
  flags_ = stored.flags;
  CheckBox1->setChecked(flags_.interpolatedPitch);
  const auto range = std::find(kTempoRangeChoices.begin(), kTempoRangeChoices.end(),
                               flags_.tempoRange);
  ComboBox5->setCurrentIndex(static_cast<int>(range - kTempoRangeChoices.begin()));
  const int card = devices_.selectStored(stored.devices[SetupSettings::kSoundCard]);
  ComboBox2->setCurrentIndex(card);
  ComboBox3->setCurrentIndex(card);
  ComboBox1->setCurrentIndex(devices_.selectStored(stored.devices[SetupSettings::kSoundCard1]));
  ComboBox4->setCurrentIndex(devices_.selectStored(stored.devices[SetupSettings::kSoundCard2]));
}

// An invalid combination leaves the first button down and the flags as read, so
// closing at once gives the file back what it held; the first click on a
// configuration makes the flags valid.
void SetupForm::chooseStartingButton() {
  if (std::optional<int> index = HardwareConfiguration::indexOf(flags_)) {
    SpeedButtons[static_cast<size_t>(*index)]->setChecked(true);
    return;
  }
  messenger_.tell(nullptr, QMessageBox::Critical, QStringLiteral("Registry Error"),
                  QStringLiteral("The actual configuration is invalid !"));
}

// The window has no control for "Use DirectSound" and carries it through, but the
// mixer plays a 3D card through DirectSound only and would not start: the user is
// shown why and offered the fix, which closing then stores.
void SetupForm::offerDirectSound(QWidget* parent) {
  if (!SetupSettings::refusedByTheMixer(flags_)) return;
  if (messenger_.askYesNo(parent, QMessageBox::Warning, QStringLiteral("Registry Error"),
                          fromUtf8(SetupSettings::directSoundQuestion()))) {
    flags_.useDirectSound = true;
  }
}

// ---------------------------------------------------------------------------
// Handlers

void SetupForm::Actualize(QObject* sender) {
  if (sender == Button1) {
    flags_.swap3DOutput = !flags_.swap3DOutput;
    showOutputNames();
    return;
  }
  if (sender != this) {
    for (int i = 0; i < kHardwareConfigurationCount; ++i) {
      if (SpeedButtons[static_cast<size_t>(i)]->isChecked()) {
        kHardwareConfigurations[static_cast<size_t>(i)].applyTo(flags_);
        break;
      }
    }
    offerDirectSound(this);
  }
  const ConfigurationView view = ConfigurationView::of(flags_);
  Panel1->setVisible(view.panel1);
  Panel2->setVisible(view.panel2);
  Panel3->setVisible(view.panel3);
  Label3->setText(fromUtf8(view.label3));
  Label11->setText(fromUtf8(view.label11));
  showOutputNames();
}

void SetupForm::showOutputNames() {
  const ConfigurationView view = ConfigurationView::of(flags_);
  Label1->setText(fromUtf8(view.label1));
  Label2->setText(fromUtf8(view.label2));
}

// The one-card list and the 3D card's list name the same value, so they move
// together.
void SetupForm::ComboBox2Change() { ComboBox3->setCurrentIndex(ComboBox2->currentIndex()); }

void SetupForm::ComboBox3Change() { ComboBox2->setCurrentIndex(ComboBox3->currentIndex()); }

void SetupForm::Button2Click() {
  const int first = ComboBox1->currentIndex();
  ComboBox1->setCurrentIndex(ComboBox4->currentIndex());
  ComboBox4->setCurrentIndex(first);
}

void SetupForm::BitBtn1Click() { testDevice(ComboBox2, SoundTestMode::stereo); }

void SetupForm::BitBtn2Click() {
  testDevice(ComboBox3, SoundTestRouting::modeOfOutput(true, flags_.swap3DOutput));
}

void SetupForm::BitBtn3Click() {
  testDevice(ComboBox3, SoundTestRouting::modeOfOutput(false, flags_.swap3DOutput));
}

void SetupForm::BitBtn4Click() { testDevice(ComboBox1, SoundTestMode::stereo); }

void SetupForm::BitBtn5Click() { testDevice(ComboBox4, SoundTestMode::stereo); }

void SetupForm::CheckBox1Click() { flags_.interpolatedPitch = CheckBox1->isChecked(); }

void SetupForm::ComboBox5Change() {
  const int index = ComboBox5->currentIndex();
  if (index >= 0) flags_.tempoRange = kTempoRangeChoices[static_cast<size_t>(index)];
}

SetupSettings::ChosenDevice SetupForm::chosenDevice(const QComboBox* list) const {
  return devices_.deviceAt(list->currentIndex());
}

void SetupForm::testDevice(const QComboBox* list, SoundTestMode mode) {
  if (testPlayer_.test(chosenDevice(list), mode)) return;
  messenger_.tell(this, QMessageBox::NoIcon, QStringLiteral("Error"),
                  QStringLiteral("Impossible to use this sound card"));
}

// All the values are written whatever the configuration, so the cards chosen for
// a set-up the user left are still there when they come back to it. The file is
// replaced in one step: a failed write leaves the earlier settings whole.
void SetupForm::FormClose() {
  testPlayer_.release();
  if (closed_ || startupError_) return;
  closed_ = true;
  std::optional<platform::SettingsKey> key =
      platform::SettingsKey::create(settingsFile_, kSettingsKeyPath);
  bool saved = false;
  if (key) {
    // "Sound card GUID", "Sound card 1 GUID", "Sound card 2 GUID".
    const std::array<SetupSettings::ChosenDevice, SetupSettings::kDeviceCount> chosen = {
        chosenDevice(ComboBox2), chosenDevice(ComboBox1), chosenDevice(ComboBox4)};
    SetupSettings::write(*key, flags_, chosen);
    saved = key->commit();
  }
  if (!saved) {
    messenger_.tell(this, QMessageBox::Critical, kWindowCaption,
                    fromUtf8(SetupSettings::writeErrorMessage(settingsFile_)));
  }
}

void SetupForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (centred_) return;
  centred_ = true;
  centreOnScreen(*this);
}

void SetupForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

}  // namespace mixotron::setup
