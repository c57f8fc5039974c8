#pragma once

#include "mixer/browser/browser_layout.h"
#include "mixer/browser/database_text.h"
#include "mixer/browser/file_list_tags.h"
#include "mixer/browser/playlist_and_history.h"
#include "mixer/browser/track_list.h"
#include "platform/shell_namespace.h"

#include <QPixmap>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace mixotron {

class BackgroundTempoAnalysis;
class BrowserListView;
class BrowserTempoAnalysis;
class DatabaseResultsModel;
class FolderTreeItem;
class MixerApp;
class TrackListModel;

// The browser panel of the upper half: the folder tree and file list (view 1), the
// playlist with the automatic mix (view 2), the history (view 3), the database
// search (view 4) and the help picture (view 5), as widgets laid over the skin at
// their fixed places. The widgets only show; the lists' rules live in
// PlaylistAndHistory, the namespace in ShellNamespace, the search in DatabaseText.
//
// User-interface thread only, except the two flags below.
class Browser {
 public:
  // "Auto Mix" and "Auto BPM" are checked; the deck engine reads them.
  static std::atomic<bool> autoMix;
  static std::atomic<bool> autoBpm;

  explicit Browser(MixerApp& app);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Builds the panel over the main window (hidden until a view shows it), fills the
  // tree from the saved root and lists the whole music database. A failure stores
  // the fatal start-up message.
  void createControls();
  // Saves the column and band widths into the settings and releases the panel.
  void destroyControls();
  // Hides the old view and shows the new one; the same view again restores the
  // panel (after a file dialog).
  void setView(int newView);
  // A click on one of the panel's buttons, by control identifier.
  void onCommand(int controlId);
  // The Delete key: removes the selected entries of the playlist or the history,
  // whichever has the keyboard focus.
  void deleteSelection();
  bool loadNextFromPlaylist(int deck);
  void addToHistory(int deck);
  std::vector<TrackEntryPtr> readPlaylistFile(const std::string& path);
  void insertPlaylistEntry(long index, TrackEntryPtr entry);

  // ---- the drag from the lists; the drop (on the main window) consumes it ----
  int dragCount = 0;
  TrackEntryList dragEntries;
  // The rows the entries held when the drag took them out of the playlist, one per
  // entry in the same order; empty for a drag from any other list.
  std::vector<size_t> dragRows;
  // Ends the drag: puts the entries it still carries (the drop has taken the ones it
  // passed on) back into the playlist at their rows when they came from there and
  // frees the others, puts the cursor back and clears dragCount.
  void endDrag();

  // ---- state ----
  int view = VIEW_MIXER;
  bool shortMix = true;
  bool clearingTree = false;
  int fileSortKey = -1;
  int resultsSortKey = 0;
  // The upper-cased search mask, at most 255 bytes.
  std::string searchText;

  // ---- the controls, in the order of their identifiers ----
  QSplitter* rebar = nullptr;
  QTreeWidget* folderTree = nullptr;
  BrowserListView* fileListView = nullptr;
  QAbstractButton* fromDesktopButton = nullptr;
  QAbstractButton* fromFolderButton = nullptr;
  BrowserListView* playlistView = nullptr;
  QCheckBox* autoMixBox = nullptr;
  QCheckBox* autoBpmBox = nullptr;
  QPushButton* mixNowButton = nullptr;
  QRadioButton* longMixButton = nullptr;
  QRadioButton* shortMixButton = nullptr;
  QAbstractButton* randomizeButton = nullptr;
  QAbstractButton* removePlayedButton = nullptr;
  QAbstractButton* savePlaylistButton = nullptr;
  QAbstractButton* loadPlaylistButton = nullptr;
  BrowserListView* historyView = nullptr;
  QAbstractButton* searchButton = nullptr;
  QLineEdit* searchEdit = nullptr;
  QLabel* matchCount = nullptr;
  BrowserListView* resultsView = nullptr;
  QLabel* helpPicture = nullptr;

  // ---- the lists the controls show ----
  TrackList fileList;
  TrackList playlist;
  TrackList history;
  PlaylistAndHistory& lists() { return *lists_; }
  DatabaseText databaseText;
  std::vector<std::string_view> results;

  // ---- folder tree and file list ----
  void fillTreeFromRoot();
  bool insertFolderItem(QTreeWidgetItem* parent, const ItemIdList& parentAbsolute,
                        ItemIdList relative);
  void expandFolderItem(QTreeWidgetItem* item);
  void collapseFolderItem(QTreeWidgetItem* item);
  void onFolderSelected(QTreeWidgetItem* item);
  void emptyFolderTree();
  void fillFileList(QTreeWidgetItem* item);
  void sortFileList(int column);
  // The file list's tags are still being read (the list shows file names meanwhile).
  bool readingFileTags() const;
  void rootToDesktop();
  void rootToSelectedFolder();

  // ---- database search ----
  void loadDatabase();
  void runSearch();
  void onSearchClicked();
  void sortResults(int column);

  // ---- lists ----
  void onListDoubleClick(BrowserListView* list);
  void beginTrackDrag(BrowserListView* list);
  void beginDatabaseDrag();
  void toggleAutoMix();
  void savePlaylist();
  void loadPlaylist();

  // The tempo analysis of the listed tracks; null when the setting turns it off.
  BackgroundTempoAnalysis* backgroundTempoAnalysis() const;

  const ShellNamespace& shell() const { return shell_; }
  MixerApp& app() { return app_; }

 private:
  class AppDeckSlots;

  void createWidgets(QWidget* window);
  void createButtons(QWidget* window);
  void createLists(QWidget* window);
  void applyFonts();
  void setButtonBitmaps();
  void applyCoolColor();
  void insertColumns();
  void showDragCursor();
  void saveFileListWidths();
  void restoreFileListWidths(int columnSlot);
  void placeFilesWithoutRebar(int v);
  void setBandWidths(int v);
  void showControlsOf(int v, bool shown);
  std::vector<QWidget*> controlsOf(int v) const;
  void setColumnWidths(BrowserListView* list, int firstSlot, int count);
  void saveColumnWidths(BrowserListView* list, int firstSlot, int count);
  std::vector<size_t> selectedRows(BrowserListView* list) const;
  BrowserList listIdOf(BrowserListView* list) const;
  TrackList& trackListOf(BrowserListView* list);
  QPixmap bitmap(int id) const;
  void createFileListTags();
  void applyFileListTags();

  MixerApp& app_;
  ShellNamespace shell_;
  std::unique_ptr<DeckSlots> decks_;
  std::unique_ptr<PlaylistAndHistory> lists_;
  std::unique_ptr<TrackListModel> fileListModel_;
  // Reads the file list's tags after each refill; the timer brings them in.
  std::unique_ptr<FileListTags> fileListTags_;
  std::unique_ptr<QTimer> fileListTagTimer_;
  std::unique_ptr<TrackListModel> playlistModel_;
  std::unique_ptr<TrackListModel> historyModel_;
  std::unique_ptr<DatabaseResultsModel> resultsModel_;
  // Measures the listed tracks that have no tempo; goes before the lists and views.
  std::unique_ptr<BrowserTempoAnalysis> tempoAnalysis_;
  std::array<QPixmap, 4> trackIcons_;
  // The band widths as last set or dragged, per band of the splitter.
  std::array<int, 3> bandWidthsShown_{};
  bool controlsBuilt_ = false;
};

}  // namespace mixotron
