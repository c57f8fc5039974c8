#pragma once

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "cratefiler/drive_walk.h"
#include "cratefiler/volumes.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mixotron::cratefiler {

class Asker;
class MainForm;

// The drive list: mounted volumes with the picture of their kind and their label.
// The list is read again each time it drops down, as discs come and go.
class DriveComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> beforePopup;

  void showPopup() override;
};

// The scan window, "CD Scan": adds the MP3 files of one volume to the database
// under a disc name. Made once at program start and only hidden when closed, so it
// shows the name and the drive of the last scan when it is opened again.
class CDScanForm : public QDialog {
  Q_OBJECT

 public:
  CDScanForm(MainForm& mainForm, VolumeSource& volumes, Asker& asker);

  // The volume chosen in the drive list; nothing when the list is empty.
  const Volume* chosenVolume() const;
  // Chooses the volume mounted at `mountPoint`; false when the list has none.
  bool chooseVolume(const std::string& mountPoint);

  // How often a running scan shows its progress and lets the windows paint.
  void setProgressInterval(int milliseconds) { progressIntervalMs_ = milliseconds; }

  // Kept from the last scan: the disc name followed by "=", and the drive root.
  const std::string& discPrefix() const { return discPrefix_; }
  const std::string& driveRoot() const { return driveRoot_; }

  // The form's handlers.
  void FormDblClick();   // double click on the background: read the label
  void Edit1DblClick();  // double click in the name: the same
  void Button1Click();   // "Scan !" or Enter: the scan

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  DriveComboBox* DriveComboBox1 = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fillDriveList();
  void readVolumeLabel();
  void selectName();
  ScanOutcome walkVolume(const std::string& mountPoint, bool chosen);
  void finishScan(ScanOutcome& outcome);

  MainForm& mainForm_;
  VolumeSource& volumes_;
  Asker& asker_;
  std::vector<Volume> volumeList_;  // one per line of the drive list
  std::string discPrefix_;
  std::string driveRoot_;
  int progressIntervalMs_ = 100;
  bool centred_ = false;
};

}  // namespace mixotron::cratefiler
