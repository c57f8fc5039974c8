#include "cratefiler/cd_scan_form.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "cratefiler/asker.h"
#include "cratefiler/disc_edits.h"
#include "cratefiler/look.h"
#include "cratefiler/main_form.h"
#include "cratefiler/texts.h"
#include "common/forms/wait_cursor.h"

namespace mixotron::cratefiler {

namespace {

constexpr QSize kClientSize(161, 106);

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string currentFolder() {
  std::error_code failure;
  const std::filesystem::path folder = std::filesystem::current_path(failure);
  return failure ? std::string() : folder.string();
}

// Tells the main window that a scan runs while it lives.
class RunningScan {
 public:
  explicit RunningScan(MainForm& mainForm) : mainForm_(mainForm) { mainForm_.beginScan(); }
  ~RunningScan() { mainForm_.endScan(); }
  RunningScan(const RunningScan&) = delete;
  RunningScan& operator=(const RunningScan&) = delete;

 private:
  MainForm& mainForm_;
};

}  // namespace

void DriveComboBox::showPopup() {
  if (beforePopup) beforePopup();
  QComboBox::showPopup();
}

CDScanForm::CDScanForm(MainForm& mainForm, VolumeSource& volumes, Asker& asker)
    : QDialog(&mainForm, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint),
      mainForm_(mainForm),
      volumes_(volumes),
      asker_(asker) {
  setWindowTitle(QStringLiteral("CD Scan"));
  setFixedSize(kClientSize);

  Label1 = new QLabel(QStringLiteral("CD Name :"), this);
  Label1->move(8, 12);
  Label1->adjustSize();

  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(72, 8, 81, 21);
  Edit1->setToolTip(QStringLiteral("Give a different name to each CD"));
  Edit1->installEventFilter(this);

  DriveComboBox1 = new DriveComboBox(this);
  DriveComboBox1->setGeometry(8, 40, 145, 21);
  DriveComboBox1->setIconSize(QSize(16, 16));
  DriveComboBox1->beforePopup = [this] { fillDriveList(); };

  Button1 = new QPushButton(QStringLiteral("Scan !"), this);
  Button1->setGeometry(48, 72, 65, 25);
  Button1->setToolTip(QStringLiteral("Go and scan the CD"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  fillDriveList();  // the volume holding the current folder comes first
}

const Volume* CDScanForm::chosenVolume() const {
  const int index = DriveComboBox1->currentIndex();
  if (index < 0 || static_cast<size_t>(index) >= volumeList_.size()) return nullptr;
  return &volumeList_[static_cast<size_t>(index)];
}

bool CDScanForm::chooseVolume(const std::string& mountPoint) {
  for (size_t i = 0; i < volumeList_.size(); ++i) {
    if (volumeList_[i].mountPoint == mountPoint) {
      DriveComboBox1->setCurrentIndex(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

// Reads the volumes again and keeps the one chosen, if it is still there; else
// the volume that holds the current folder is chosen.
void CDScanForm::fillDriveList() {
  const Volume* chosen = chosenVolume();
  const std::string keep = chosen ? chosen->mountPoint : std::string();

  volumeList_ = volumes_.volumes();
  DriveComboBox1->clear();
  int widest = 0;
  for (const Volume& volume : volumeList_) {
    const QString caption = fromUtf8(volumeCaption(volume));
    DriveComboBox1->addItem(volumePicture(volume.kind), caption);
    DriveComboBox1->setItemData(DriveComboBox1->count() - 1, caption, Qt::ToolTipRole);
    widest = std::max(widest, DriveComboBox1->fontMetrics().horizontalAdvance(caption));
  }
  // The list is narrow; its drop-down shows whole captions.
  DriveComboBox1->view()->setMinimumWidth(widest + DriveComboBox1->iconSize().width() + 32);

  if (keep.empty() || !chooseVolume(keep)) {
    const size_t holding = volumeHolding(volumeList_, currentFolder());
    DriveComboBox1->setCurrentIndex(holding < volumeList_.size() ? static_cast<int>(holding) : 0);
  }
}

void CDScanForm::readVolumeLabel() {
  const Volume* volume = chosenVolume();
  if (!volume) return;
  if (const std::optional<std::string> label = volumes_.readLabel(volume->mountPoint)) {
    Edit1->setText(fromUtf8(*label));
  }
}

void CDScanForm::FormDblClick() { readVolumeLabel(); }

void CDScanForm::Edit1DblClick() { readVolumeLabel(); }

void CDScanForm::Button1Click() {
  const Volume* volume = chosenVolume();
  const std::string mountPoint = volume ? volume->mountPoint : std::string();
  driveRoot_ = volume ? driveRootOf(mountPoint) : std::string();
  if (Edit1->text().isEmpty()) readVolumeLabel();
  const std::string name = toUtf8(Edit1->text());
  discPrefix_ = name + "=";

  if (const std::optional<std::string> refusal = discNameRefusal(name)) {
    asker_.tell(this, QMessageBox::Warning, QStringLiteral("Warning"), fromUtf8(*refusal));
    selectName();
    return;
  }
  const bool replacing = findFirstWithPrefix(mainForm_.database(), discPrefix_).has_value();
  if (replacing && !asker_.askYesNo(this, QMessageBox::Warning, QStringLiteral("Warning"),
                                    fromUtf8(updateQuestion(name)))) {
    selectName();
    return;
  }

  ScanOutcome outcome;
  {
    WaitCursor hourglass;
    outcome = walkVolume(mountPoint, volume != nullptr);
  }
  // Only a walk that read the whole volume changes the database: a disc that is
  // not at hand keeps its entries.
  if (outcome.failure) {
    asker_.tell(this, QMessageBox::Warning, QStringLiteral("Warning"),
                fromUtf8(unreadDriveText(outcome.failure->folder, outcome.failure->reason, name,
                                         replacing)));
    return;
  }
  finishScan(outcome);
}

// The disc's old entries (the first unbroken run under exactly this name) give
// way to what the walk found; then the file is saved and the grid refilled.
void CDScanForm::finishScan(ScanOutcome& outcome) {
  std::string saveError;
  bool saved = false;
  {
    WaitCursor hourglass;
    MusicDatabase& database = mainForm_.database();
    if (const std::optional<size_t> first = findFirstWithPrefix(database, discPrefix_)) {
      deletePrefixRun(database, *first, discPrefix_);
    }
    database.addAll(std::move(outcome.entries));
    hide();
    saved = mainForm_.saveDatabase(&saveError);
    // The grid shows the database as it now is in memory, saved or not.
    mainForm_.Refresh();
  }
  if (!saved) mainForm_.reportSaveFailure(saveError);
  if (!outcome.unstorable.empty()) {
    asker_.tell(&mainForm_, QMessageBox::Warning, QStringLiteral("Warning"),
                fromUtf8(unstorableFilesText(outcome.unstorable.size(), outcome.unstorable[0])));
  }
}

void CDScanForm::selectName() {
  Edit1->setFocus();
  Edit1->selectAll();
}

// The walk keeps the windows painting and the status bar telling how far it has
// got; keyboard and mouse wait until it is over, so nothing else touches the
// database meanwhile. The database itself is left alone until the walk is over.
ScanOutcome CDScanForm::walkVolume(const std::string& mountPoint, bool chosen) {
  ScanOutcome outcome;
  if (!chosen) {
    outcome.failure = ScanFailure{std::string(), "no drive is chosen"};
    return outcome;
  }
  switch (volumes_.state(mountPoint)) {
    case VolumeState::ready: break;
    case VolumeState::notMounted:
      outcome.failure = ScanFailure{mountPoint, "nothing is mounted there any more"};
      return outcome;
    case VolumeState::notAnswering:
      outcome.failure = ScanFailure{mountPoint, "the drive does not answer"};
      return outcome;
  }
  RunningScan running(mainForm_);
  QElapsedTimer sinceShown;
  sinceShown.start();
  const ScanProgressListener showProgress = [&](const ScanProgress& progress) {
    if (sinceShown.elapsed() < progressIntervalMs_) return;
    sinceShown.restart();
    mainForm_.showScanProgress(progress.filesFound, progress.folder);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  return walkDrive(discPrefix_, driveRoot_, showProgress);
}

void CDScanForm::showEvent(QShowEvent* event) {
  fillDriveList();
  QDialog::showEvent(event);
  if (!centred_) {
    centreOnScreen(*this);
    centred_ = true;
  }
}

void CDScanForm::mouseDoubleClickEvent(QMouseEvent* event) {
  QDialog::mouseDoubleClickEvent(event);
  FormDblClick();
}

bool CDScanForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && event->type() == QEvent::MouseButtonDblClick) Edit1DblClick();
  return QDialog::eventFilter(watched, event);
}

}  // namespace mixotron::cratefiler
