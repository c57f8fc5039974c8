#pragma once

#include <QWidget>

#include <string>
#include <string_view>

#include "cratefiler/music_database.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;

namespace mixotron::cratefiler {

class AboutForm;
class Asker;
class CDDeleteForm;
class CDScanForm;
class DatabaseGridModel;
class VolumeSource;

// The database maker's main window, "Cratefiler": the database as a table of
// title, artist, disc and folder, filtered by a search text, with the counts in a
// status bar and a tool bar that opens the scan, removal and about windows.
//
// It owns the music database from its creation to its closing. Every change is
// saved at once by whoever made it, so closing saves nothing and asks nothing,
// unless a save failed: then closing asks before the changes are lost.
class MainForm : public QWidget {
  Q_OBJECT

 public:
  // `database` has been opened. The scan window reads the drives from `volumes`;
  // every question and error goes through `asker`. Both outlive the window.
  MainForm(MusicDatabase database, VolumeSource& volumes, Asker& asker);
  ~MainForm() override;

  MusicDatabase& database() { return database_; }

  // Fills the grid from the database under the current search mask and shows the
  // number of entries and of rows in the status panels.
  void Refresh();

  // Saves the database; false with a readable reason when the file could not be
  // written (the database in memory keeps every change). Until a save succeeds,
  // closing the window asks whether to save again, close anyway or stay.
  bool saveDatabase(std::string* error);
  bool hasUnsavedChanges() const { return unsaved_; }
  // Tells the user that a save failed, with `error` from saveDatabase.
  void reportSaveFailure(const std::string& error);

  // While a scan runs, the status bar tells how far it has got, and the window
  // cannot be closed: the scan is filling the database it owns.
  void beginScan();
  void showScanProgress(std::size_t filesFound, std::string_view folder);
  void endScan();

  // The form's handlers.
  void Button1Click();      // "Search :" or Enter: search
  void ScannewCD1Click();   // " Scan CD ": show the scan window
  void DeleteaCD1Click();   // " Remove CD ": the removal window, modal
  void About1Click();       // " Infos ": the about window, modal
  void FormResize();
  void FormClose();

  // The controls, under the names the handlers use.
  QWidget* ToolBar1 = nullptr;
  QToolButton* ToolButton1 = nullptr;  // " Scan CD "
  QToolButton* ToolButton2 = nullptr;  // " Remove CD "
  QToolButton* ToolButton5 = nullptr;  // " Infos "
  QPushButton* Button1 = nullptr;
  QLineEdit* SearchMask = nullptr;
  QTableView* SearchResult = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* TotalPanel = nullptr;     // the status bar's first panel
  QLabel* MatchingPanel = nullptr;  // and its second

  CDScanForm* ScanWindow = nullptr;
  CDDeleteForm* RemovalWindow = nullptr;
  AboutForm* AboutWindow = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void createToolBar();
  void createSearchControls();
  void createResultGrid();
  void createStatusBar();
  void showTotal();
  bool mayClose();

  MusicDatabase database_;
  Asker& asker_;
  DatabaseGridModel* model_ = nullptr;
  std::string mask_;  // upper-cased as MaskMatch expects
  bool scanRunning_ = false;
  bool unsaved_ = false;
  std::string lastSaveError_;
  bool centred_ = false;
};

}  // namespace mixotron::cratefiler
