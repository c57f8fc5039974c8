// Browser: the object, its dispatch of the panel's buttons, the playlist and
// history operations the application calls, and the drag from the lists.
#include "mixer/browser/browser.h"

#include "mixer/app/mixer_app.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/browser/browser_tempo_analysis.h"
#include "mixer/browser/database_results_model.h"
#include "mixer/browser/track_list_model.h"
#include "mixer/deck/deck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QRadioButton>

#include <algorithm>

namespace mixotron {

// Both flags use relaxed loads and stores, because each is a lone boolean that publishes no other
// data. createControls stores the same starting values again on every build.
std::atomic<bool> Browser::autoMix{false};
std::atomic<bool> Browser::autoBpm{true};

// The decks as the playlist sees them, through the application.
class Browser::AppDeckSlots : public DeckSlots {
 public:
  // Holds the application by reference, so the application must outlive the slots.
  explicit AppDeckSlots(MixerApp& app) : app_(app) {}
  int activeDeck() const override { return app_.activeDeck.load(std::memory_order_relaxed); }
  bool deckEmpty(int deck) const override { return app_.deckEmpty(deck); }
  void loadTrack(int deck, const TrackEntry& entry) override { app_.loadTrack(deck, entry); }
  void loadFromPlaylist(int deck, const TrackEntry& entry) override {
    // Unlike loadTrack, this tags the load as coming from the playlist feed.
    app_.loadTrack(deck, entry, PlaylistFeed::Source::Playlist);
  }
  const TrackEntry* deckEntry(int deck) const override {
    // Only decks 0 and 1 exist. Any other index gives null instead of reading past deckEntries.
    if (deck < 0 || deck > 1) return nullptr;
    return app_.deckEntries[static_cast<size_t>(deck)].get();
  }

 private:
  MixerApp& app_;
};

// decks_ is made here so that it already exists when createControls hands *decks_ to the lists'
// rules, and it stays alive as long as they do.
Browser::Browser(MixerApp& app)
    : app_(app), shell_(ShellNamespace::forThisUser()), decks_(std::make_unique<AppDeckSlots>(app)) {}

Browser::~Browser() {
  // The drag's entries are its own; everything else went with destroyControls.
  dragEntries.clear();
}

void Browser::onCommand(int controlId) {
  switch (controlId) {
    case IDC_FROM_DESKTOP:
      rootToDesktop();
      break;
    case IDC_FROM_FOLDER:
      rootToSelectedFolder();
      break;
    case IDC_AUTO_MIX:
      toggleAutoMix();
      break;
    case IDC_AUTO_BPM:
      // The check box's state at the moment of the click becomes the flag; nothing else keeps the
      // two in step.
      autoBpm.store(autoBpmBox->isChecked(), std::memory_order_relaxed);
      break;
    case IDC_MIX_NOW:
      // Mix Now acts only while the playlist view is up; a click in any other view does nothing.
      if (view == VIEW_PLAYLIST) app_.mixNow();
      break;
    case IDC_LONG_MIX:
    case IDC_SHORT_MIX:
      // Both radio buttons share one case. Whichever one was clicked, shortMix follows the short
      // button's checked state.
      shortMix = shortMixButton->isChecked();
      break;
    case IDC_RANDOMIZE:
      // lists_ is null before createControls and after destroyControls, so the list commands do
      // nothing then.
      if (lists_) lists_->shufflePlaylist();
      break;
    case IDC_REMOVE_PLAYED:
      if (lists_) lists_->removePlayedFromPlaylist();
      break;
    case IDC_SAVE_PLAYLIST:
      savePlaylist();
      break;
    case IDC_LOAD_PLAYLIST:
      loadPlaylist();
      break;
    case IDC_SEARCH:
      onSearchClicked();
      break;
    default:
      break;
  }
}

void Browser::toggleAutoMix() {
  if (!lists_) return;
  lists_->toggleAutoMix(autoMixBox->isChecked());
}

void Browser::deleteSelection() {
  if (!lists_) return;
  // Only the playlist and the history take the Delete key. The first of them with focus gets it,
  // and with neither focused nothing is removed.
  for (BrowserListView* list : {playlistView, historyView}) {
    if (list && list->hasFocus()) {
      lists_->deleteSelection(listIdOf(list), selectedRows(list));
      return;
    }
  }
}

bool Browser::loadNextFromPlaylist(int deck) {
  // Gives false while the panel is not built.
  return lists_ ? lists_->loadNextFromPlaylist(deck) : false;
}

void Browser::addToHistory(int deck) {
  if (lists_) lists_->addToHistory(deck);
}

std::vector<TrackEntryPtr> Browser::readPlaylistFile(const std::string& path) {
  if (!lists_) return {};
  return lists_->readPlaylistFile(path);
}

void Browser::insertPlaylistEntry(long index, TrackEntryPtr entry) {
  if (lists_) lists_->insertPlaylistEntry(index, std::move(entry));
}

void Browser::onListDoubleClick(BrowserListView* list) {
  // A double click in the database results is ignored here.
  if (!lists_ || !list || list == resultsView) return;
  const QModelIndex focused = list->currentIndex();
  // With no current row, -1 is passed on.
  lists_->doubleClick(listIdOf(list), focused.isValid() ? focused.row() : -1);
}

// ---- the drag ----

void Browser::beginTrackDrag(BrowserListView* list) {
  // A drag that nobody dropped (the pointer came up outside every window) would
  // otherwise keep its entries for ever.
  if (dragCount != 0) endDrag();
  // selectedRows returns the rows in ascending order, which the reverse walk below relies on.
  const std::vector<size_t> rows = selectedRows(list);
  dragCount = static_cast<int>(rows.size());
  if (dragCount == 0) return;
  TrackList& source = trackListOf(list);
  dragEntries.clear();
  dragRows.clear();
  if (list == playlistView) {
    // Entries dragged out of the playlist move: they leave it now, before the drop.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      dragEntries.push_back(source.take(*row));
    }
    // Reversing restores ascending order, so dragEntries[i] pairs with dragRows[i] as endDrag
    // expects.
    std::reverse(dragEntries.begin(), dragEntries.end());
    dragRows = rows;
  } else {
    // Other lists keep their entries, and the drag carries copies.
    for (size_t row : rows) dragEntries.push_back(cloneTrackEntry(source.entry(row)));
  }
  showDragCursor();
}

void Browser::beginDatabaseDrag() {
  if (dragCount != 0) endDrag();
  const std::vector<size_t> rows = selectedRows(resultsView);
  dragCount = static_cast<int>(rows.size());
  if (dragCount == 0) return;
  dragEntries.clear();
  dragRows.clear();
  for (size_t row : rows) {
    // A row past the end of the results is skipped, so dragEntries can be shorter than dragCount.
    if (row < results.size()) dragEntries.push_back(databaseLineEntry(results[row]));
  }
  showDragCursor();
}

void Browser::showDragCursor() {
  // One track gets the single-drop cursor and more get the many-drop cursor. A missing skin cursor
  // falls back to Qt's drag-copy cursor.
  const std::optional<QCursor>& cursor = dragCount == 1 ? app_.cursorDropOne : app_.cursorDropMany;
  const QCursor* current = QGuiApplication::overrideCursor();
  // The cursor in force before the drag is kept, or the arrow when no override was set.
  app_.cursorBeforeDrag = current ? *current : QCursor(Qt::ArrowCursor);
  QGuiApplication::setOverrideCursor(cursor ? *cursor : QCursor(Qt::DragCopyCursor));
}

void Browser::endDrag() {
  // This runs before the clears, so the rows and whatever entries the drop left are still there to
  // hand back.
  if (lists_) lists_->returnToPlaylist(dragRows, dragEntries);
  dragRows.clear();
  dragEntries.clear();
  // The override is popped only when a drag had pushed one, so a call with no drag under way
  // leaves other overrides alone.
  if (dragCount != 0 && QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  app_.cursorBeforeDrag.reset();
  dragCount = 0;
}

// ---- helpers ----

std::vector<size_t> Browser::selectedRows(BrowserListView* list) const {
  std::vector<size_t> rows;
  if (!list || !list->selectionModel()) return rows;
  for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<size_t>(index.row()));
  }
  // The selection model lists rows in selection order. Sorting makes them ascending, which
  // beginTrackDrag's reverse taking needs.
  std::sort(rows.begin(), rows.end());
  return rows;
}

BrowserList Browser::listIdOf(BrowserListView* list) const {
  if (list == playlistView) return BrowserList::Playlist;
  if (list == historyView) return BrowserList::History;
  // Every other view, including the results view and null, counts as the file list.
  return BrowserList::Files;
}

TrackList& Browser::trackListOf(BrowserListView* list) {
  if (list == playlistView) return playlist;
  if (list == historyView) return history;
  // As in listIdOf, any view other than the playlist or the history maps to fileList.
  return fileList;
}

}  // namespace mixotron
