// MixerApp: the drop that ends a drag from the browser, onto a deck's platter or
// into the playlist.
#include "mixer/app/mixer_app.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/browser/browser.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/surface/pointer_targets.h"

namespace mixotron {

namespace {

constexpr const char* kAudibleDeckWarning = "Warning ! A music is still beeing played on this desk !";
// A deck this loud or quieter may be replaced without asking.
constexpr int kAudibleLevel = 50;

}  // namespace

void MixerApp::dropBrowserDrag(int x, int y) {
  Browser& panel = *browser;
  TrackEntryList dragged = std::move(panel.dragEntries);
  panel.dragEntries.clear();
  int target = -1;
  long at = 0;
  if (onPlatter(0, x, y)) {
    target = 0;
  } else if (onPlatter(1, x, y)) {
    target = 1;
  } else if (overPlaylistDropArea(view, x, y)) {
    at = static_cast<long>(panel.playlist.size());
    if (panel.playlist.empty() && Browser::autoMix.load(std::memory_order_relaxed)) {
      const int active = activeDeck.load(std::memory_order_relaxed);
      target = deckEmpty(active) ? active : deckEmpty(1 - active) ? 1 - active : -1;
    }
    if (panel.playlistView && mainWindow) {
      const QPoint local = panel.playlistView->viewport()->mapFrom(mainWindow, QPoint(x, y));
      const QModelIndex hit = panel.playlistView->indexAt(local);
      if (hit.isValid()) at = hit.row();
    }
  } else {
    // Dropped anywhere else: the entries are let go (those dragged out of the
    // playlist are gone).
    dragged.clear();
  }
  size_t next = 0;
  if (target >= 0 && next < dragged.size()) {
    TrackEntryPtr first = std::move(dragged[next++]);
    const int other = 1 - target;
    if (first->status == TRACK_PLAYLIST) {
      spreadPlaylistFile(first->path, target, at);
    } else {
      loadUnlessAudible(target, *first);
      if (next < dragged.size() && deckEmpty(other)) {
        TrackEntryPtr second = std::move(dragged[next++]);
        if (second->status == TRACK_PLAYLIST) {
          spreadPlaylistFile(second->path, other, at);
        } else {
          loadTrack(other, *second);
        }
      }
    }
  }
  for (; next < dragged.size(); ++next) panel.insertPlaylistEntry(at++, std::move(dragged[next]));
  panel.endDrag();
}

// A dropped playlist file: its first track onto `deckIndex`, its second onto the
// other deck when that one is empty, the rest into the playlist from `at` on.
void MixerApp::spreadPlaylistFile(const std::string& path, int deckIndex, long& at) {
  std::vector<TrackEntryPtr> tracks = browser->readPlaylistFile(path);
  size_t next = 0;
  if (next < tracks.size()) loadTrack(deckIndex, *tracks[next++]);
  if (next < tracks.size() && deckEmpty(1 - deckIndex)) loadTrack(1 - deckIndex, *tracks[next++]);
  for (; next < tracks.size(); ++next) browser->insertPlaylistEntry(at++, std::move(tracks[next]));
}

// A track dropped on a deck the audience hears is loaded only when the DJ says so.
void MixerApp::loadUnlessAudible(int deckIndex, const TrackEntry& entry) {
  if (deckPlaying(deckIndex) && deckLevel[static_cast<size_t>(deckIndex)] > kAudibleLevel) {
    MessageBoxRequest question;
    question.owner = mainWindow ? mainWindow->dialogParent() : nullptr;
    question.title = QStringLiteral("Mixotron");
    question.text = QString::fromLatin1(kAudibleDeckWarning);
    question.icon = QMessageBox::Warning;
    question.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if (display) display->pauseRefresh();
    const bool confirmed = dialogs_.messageBox(question) == QMessageBox::Ok;
    // The beat display comes back if it was shown.
    switchView(view);
    if (!confirmed) return;
  }
  loadTrack(deckIndex, entry);
}

}  // namespace mixotron
