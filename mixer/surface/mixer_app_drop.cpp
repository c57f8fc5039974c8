// MixerApp: the drop that ends a drag from the browser, onto a deck's platter or
// into the playlist.
#include "mixer/app/mixer_app.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/browser/browser.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/surface/keyboard_focus_keeper.h"
#include "mixer/surface/pointer_targets.h"

namespace mixotron {

namespace {

constexpr const char* kAudibleDeckWarning = "Warning ! A music is still beeing played on this desk !";
// A deck this loud or quieter may be replaced without asking.
constexpr int kAudibleLevel = 50;

}  // namespace

// The drop takes out of the drag each entry it loads or inserts. Browser::endDrag
// then frees the entries left, except those dragged out of the playlist, which go
// back to their rows: a drop that uses nothing (Cancel, a place that takes no drop)
// costs the DJ no playlist entry. They go back before the rest of the drop is
// inserted, so they return between their old neighbours.
void MixerApp::dropBrowserDrag(int x, int y) {
  Browser& panel = *browser;
  TrackEntryList& dragged = panel.dragEntries;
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
    // Dropped anywhere else, the file list included: nothing is used.
    panel.endDrag();
    return;
  }
  size_t next = 0;
  if (target >= 0 && next < dragged.size()) {
    const size_t first = next++;
    const bool track = dragged[first]->status != TRACK_PLAYLIST;
    if (dropOnDeck(target, *dragged[first], at)) dragged[first].reset();
    const int other = 1 - target;
    if (track && next < dragged.size() && deckEmpty(other)) {
      const size_t second = next++;
      if (dropOnDeck(other, *dragged[second], at)) dragged[second].reset();
    }
  }
  TrackEntryList rest;
  for (; next < dragged.size(); ++next) rest.push_back(std::move(dragged[next]));
  panel.endDrag();
  for (TrackEntryPtr& entry : rest) panel.insertPlaylistEntry(at++, std::move(entry));
}

// A dragged entry onto a deck: a track is loaded, a playlist file spread out from
// there. A deck the audience hears is replaced only when the DJ says so. False
// when nothing was loaded.
bool MixerApp::dropOnDeck(int deckIndex, const TrackEntry& entry, long& at) {
  if (entry.status != TRACK_PLAYLIST) {
    if (!mayReplace(deckIndex)) return false;
    loadTrack(deckIndex, entry);
    return true;
  }
  std::vector<TrackEntryPtr> tracks = browser->readPlaylistFile(entry.path);
  if (tracks.empty() || !mayReplace(deckIndex)) return false;
  spreadPlaylistFile(std::move(tracks), deckIndex, at);
  return true;
}

// The tracks of a dropped playlist file: the first onto `deckIndex`, the second
// onto the other deck when that one is empty, the rest into the playlist from `at`
// on.
void MixerApp::spreadPlaylistFile(std::vector<TrackEntryPtr> tracks, int deckIndex, long& at) {
  size_t next = 0;
  if (next < tracks.size()) loadTrack(deckIndex, *tracks[next++]);
  if (next < tracks.size() && deckEmpty(1 - deckIndex)) loadTrack(1 - deckIndex, *tracks[next++]);
  for (; next < tracks.size(); ++next) browser->insertPlaylistEntry(at++, std::move(tracks[next]));
}

// True unless the deck plays loud enough to be heard and the DJ cancels the
// warning.
bool MixerApp::mayReplace(int deckIndex) {
  if (!deckPlaying(deckIndex) || deckLevel[static_cast<size_t>(deckIndex)] <= kAudibleLevel) {
    return true;
  }
  MessageBoxRequest question;
  question.owner = mainWindow ? mainWindow->dialogParent() : nullptr;
  question.title = QStringLiteral("Mixotron");
  question.text = QString::fromLatin1(kAudibleDeckWarning);
  question.icon = QMessageBox::Warning;
  question.buttons = QMessageBox::Ok | QMessageBox::Cancel;
  KeyboardFocusKeeper focus(searchTyping);
  if (display) display->pauseRefresh();
  const bool confirmed = dialogs_.messageBox(question) == QMessageBox::Ok;
  // The beat display comes back if it was shown; the keys stay where they were.
  switchView(view);
  focus.restore();
  return confirmed;
}

}  // namespace mixotron
