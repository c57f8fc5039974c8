// MixerApp: the keyboard. Every key press reaches this handler before any control
// of the window; the keys it consumes go no further.
#include "mixer/app/mixer_app.h"

#include "mixer/browser/browser.h"
#include "mixer/deck/deck.h"

#include <QAbstractButton>

namespace mixotron {

namespace {

enum VirtualKey : int {
  VK_TAB = 9,
  VK_RETURN = 13,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_DELETE = 46,
  VK_F1 = 112,
  VK_F6 = 117,
};

constexpr int kPitchStep = 8;        // about 0.2 %
constexpr int kPitchLargeStep = 102;  // about 2.5 %
// The arrows nudge by a sixteenth of the pitch value in frames (256 at normal speed).
constexpr int kNudgeFramesAtUnit = 256;

}  // namespace

bool MixerApp::onKeyDown(int virtualKey) {
  if (searchTyping) return onSearchKey(virtualKey);
  const int d = activeDeck.load(std::memory_order_relaxed);
  Deck* active = deck(d);
  const int pitch = active ? active->pitch.load(std::memory_order_relaxed) : Deck::kPitchUnit;
  switch (virtualKey) {
    case VK_TAB:
      selectDeck(1 - d);
      return true;
    case VK_ESCAPE:
      if (active) active->play();
      [[fallthrough]];
    case VK_RETURN:
      if (matchTempo(d)) alignBeats(d);
      return true;
    case VK_SPACE:
      if (active) active->play();
      return true;
    case VK_PRIOR:
      setDeckPitch(d, pitch - kPitchLargeStep);
      return true;
    case VK_NEXT:
      setDeckPitch(d, pitch + kPitchLargeStep);
      return true;
    case VK_UP:
      setDeckPitch(d, pitch - kPitchStep);
      return true;
    case VK_DOWN:
      setDeckPitch(d, pitch + kPitchStep);
      return true;
    case VK_LEFT:
      if (active) active->jump(pitch * kNudgeFramesAtUnit / Deck::kPitchUnit);
      return true;
    case VK_RIGHT:
      if (active) active->jump(-pitch * kNudgeFramesAtUnit / Deck::kPitchUnit);
      return true;
    case VK_DELETE:
      if (browser) browser->deleteSelection();
      return true;
    case 'L':
      if (active) active->playFromCue();
      return true;
    case 'M':
      if (active) active->setCuePoint();
      return true;
    case 'N':
      jumpBeat(d);
      return true;
    case 'P':
      if (active) active->pause();
      return true;
    case 'S':
      if (active) active->cue();
      return true;
    default:
      break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F6) {
    switchView(virtualKey - VK_F1);
    return true;
  }
  // Other letters do nothing, and no list may take them for a type-ahead search.
  return virtualKey >= 'A' && virtualKey <= 'Z';
}

// While the DJ types a search mask, the keys belong to the edit, except Esc, which
// gives the keys back to the decks, and Enter, which runs the search.
bool MixerApp::onSearchKey(int virtualKey) {
  if (virtualKey == VK_ESCAPE) {
    searchTyping = false;
    return true;
  }
  if (virtualKey == VK_RETURN) {
    if (browser && browser->searchButton) browser->searchButton->click();
    return true;
  }
  return false;
}

}  // namespace mixotron
