// MixerApp: what the command layer asks of the application beyond the deck panel:
// the browser's selection loaded or moved, and the recording of the set.
#include "mixer/app/mixer_app.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app_command_host.h"
#include "mixer/browser/browser.h"
#include "mixer/browser/browser_layout.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/browser/database_text.h"
#include "mixer/output/audio_engine.h"
#include "mixer/surface/keyboard_focus_keeper.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include <algorithm>

namespace mixotron {

namespace {

// The list of the shown view whose selection the controls load and move: in view
// 2 the file list when it has the keys, else the playlist.
BrowserListView* shownList(const Browser& panel, int view) {
  switch (view) {
    case VIEW_FILES:
      return panel.fileListView;
    case VIEW_PLAYLIST:
      return panel.fileListView && panel.fileListView->hasFocus() ? panel.fileListView : panel.playlistView;
    case VIEW_HISTORY:
      return panel.historyView;
    case VIEW_DATABASE:
      return panel.resultsView;
    default:
      return nullptr;
  }
}

}  // namespace

MixerCommandHost& MixerApp::commandHost() { return *commandHost_; }

int MixerApp::CommandHost::activeDeckIndex() const {
  return app_.activeDeck.load(std::memory_order_relaxed);
}

void MixerApp::CommandHost::deleteBrowserSelection() {
  if (app_.browser) app_.browser->deleteSelection();
}

bool MixerApp::CommandHost::recording() const {
  return app_.audioEngine && app_.audioEngine->recorder().recording();
}

// The focused entry of the shown list onto the deck, with the question the drop
// asks before an audible deck is replaced. An entry taken from the playlist leaves
// it, as a double click takes it; a playlist file is spread by the drop and the
// double click only, so here it loads nothing.
bool MixerApp::loadSelectedEntry(int deckIndex) {
  if (!browser || deckIndex < 0 || deckIndex > 1) return false;
  BrowserListView* list = shownList(*browser, view);
  if (!list) return false;
  const QModelIndex focused = list->currentIndex();
  if (!focused.isValid()) return false;
  const size_t row = static_cast<size_t>(focused.row());
  // A copy: the lists may change while the question is open (the automatic mix
  // pulls from the playlist).
  TrackEntryPtr entry;
  const TrackEntry* listed = nullptr;
  if (list == browser->resultsView) {
    if (row >= browser->results.size()) return false;
    entry = databaseLineEntry(browser->results[row]);
  } else {
    const TrackList& source = list == browser->fileListView  ? browser->fileList
                              : list == browser->playlistView ? browser->playlist
                                                              : browser->history;
    if (row >= source.size()) return false;
    listed = &source.entry(row);
    entry = cloneTrackEntry(*listed);
  }
  if (!entry || entry->status == TRACK_PLAYLIST || !mayReplace(deckIndex)) return false;
  loadTrack(deckIndex, *entry);
  // Still the same entry at that row: it leaves the playlist.
  if (list == browser->playlistView && row < browser->playlist.size() && &browser->playlist.entry(row) == listed) {
    browser->playlist.remove(row);
  }
  return true;
}

// Moves the focus and the selection of the shown list, stopping at its ends.
void MixerApp::moveBrowserSelection(int lines) {
  if (!browser) return;
  BrowserListView* list = shownList(*browser, view);
  if (!list || !list->model()) return;
  const int rows = list->model()->rowCount();
  if (rows <= 0) return;
  const QModelIndex current = list->currentIndex();
  const long long from = current.isValid() ? current.row() : (lines > 0 ? -1 : rows);
  const int row = static_cast<int>(std::clamp<long long>(from + lines, 0, rows - 1));
  const QModelIndex target = list->model()->index(row, 0);
  list->setCurrentIndex(target);
  if (list->selectionModel()) {
    list->selectionModel()->select(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  list->scrollTo(target);
}

// A recording that cannot start says why; the music is not disturbed either way.
void MixerApp::toggleRecording() {
  if (!audioEngine) return;
  SetRecorder& recorder = audioEngine->recorder();
  if (recorder.recording()) {
    recorder.stop();
    return;
  }
  if (recorder.start()) return;
  MessageBoxRequest warning;
  warning.owner = mainWindow ? mainWindow->dialogParent() : nullptr;
  warning.title = QStringLiteral("Mixotron");
  warning.text = QString::fromStdString(recorder.lastFailure());
  warning.icon = QMessageBox::Warning;
  warning.buttons = QMessageBox::Ok;
  KeyboardFocusKeeper focus(searchTyping);
  if (display) display->pauseRefresh();
  dialogs_.messageBox(warning);
  switchView(view);
  focus.restore();
}

}  // namespace mixotron
