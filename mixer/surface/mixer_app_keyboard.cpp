// MixerApp: the keyboard. Every key press reaches this handler before any control
// of the window; the keys it consumes go no further.
#include "mixer/app/mixer_app.h"

#include "mixer/browser/browser.h"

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
  VK_F7 = 118,
};

}  // namespace

bool MixerApp::onKeyDown(int virtualKey) {
  if (searchTyping) return onSearchKey(virtualKey);
  MixerCommands& act = *commands_;
  const int d = activeDeck.load(std::memory_order_relaxed);
  switch (virtualKey) {
    case VK_TAB:
      act.switchDeck();
      return true;
    case VK_ESCAPE:
      act.play(d);
      [[fallthrough]];
    case VK_RETURN:
      act.sync(d);
      return true;
    case VK_SPACE:
      act.play(d);
      return true;
    case VK_PRIOR:
      act.stepPitch(d, -MixerCommands::kPitchLargeStep);
      return true;
    case VK_NEXT:
      act.stepPitch(d, MixerCommands::kPitchLargeStep);
      return true;
    case VK_UP:
      act.stepPitch(d, -MixerCommands::kPitchStep);
      return true;
    case VK_DOWN:
      act.stepPitch(d, MixerCommands::kPitchStep);
      return true;
    case VK_LEFT:
      act.nudge(d, +1);
      return true;
    case VK_RIGHT:
      act.nudge(d, -1);
      return true;
    case VK_DELETE:
      act.deleteSelection();
      return true;
    case VK_F7:
      act.openControllerLearn();
      return true;
    case 'K':
      act.toggleKeyLock(d);
      return true;
    case 'L':
      act.playFromCue(d);
      return true;
    case 'M':
      act.setCue(d);
      return true;
    case 'N':
      act.jumpBeat(d);
      return true;
    case 'P':
      act.pause(d);
      return true;
    case 'R':
      act.toggleRecording();
      return true;
    case 'S':
      act.cue(d);
      return true;
    default:
      break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F6) {
    act.switchView(virtualKey - VK_F1);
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
