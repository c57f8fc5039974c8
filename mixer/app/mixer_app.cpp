#include "mixer/app/mixer_app.h"

#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app_command_host.h"
#include "mixer/app/window_message_event.h"
#include "mixer/app/window_messages.h"
#include "mixer/browser/browser.h"
#include "mixer/deck/deck.h"
#include "mixer/deck/track_info_cache.h"
#include "mixer/output/audio_engine.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>

namespace mixotron {

MixerApp::MixerApp(std::string& fatalMessage, Dialogs& dialogs)
    : fatalMessage(fatalMessage),
      browser(std::make_unique<Browser>(*this)),
      dialogs_(dialogs),
      commandHost_(std::make_unique<CommandHost>(*this)),
      commands_(std::make_unique<MixerCommands>(*commandHost_)) {
  if (deckMessages_.descriptor() >= 0 && QCoreApplication::instance()) {
    deckMessageNotifier_ =
        std::make_unique<QSocketNotifier>(deckMessages_.descriptor(), QSocketNotifier::Read);
    QObject::connect(deckMessageNotifier_.get(), &QSocketNotifier::activated,
                     [this] { deliverDeckMessages(); });
  }
}

// Whatever shutdown left (it always runs first) goes in the members' reverse order.
MixerApp::~MixerApp() = default;

Deck* MixerApp::deck(int index) const {
  if (!audioEngine || index < 0 || index > 1) return nullptr;
  return audioEngine->decks[static_cast<size_t>(index)].get();
}

bool MixerApp::deckPlaying(int index) const {
  const Deck* d = deck(index);
  return d && d->playing.load(std::memory_order_relaxed) != 0;
}

bool MixerApp::deckEmpty(int index) const {
  const Deck* d = deck(index);
  return !d || (d->position.load(std::memory_order_relaxed) == -1.0f && !d->loadPending());
}

// ---- DeckHost: called on the engine thread ----

// MSG_MIX_POINT comes at every engine step while its condition holds: a posted
// event each time would allocate on the audio path a thousand times a second.
// A raised flag allocates nothing and wakes this thread at most once per message
// it has taken (deliverDeckMessages).
void MixerApp::postDeckMessage(int message, int deckIndex) {
  // The window exists from before the engine thread starts until after it ends.
  if (!mainWindow) return;
  deckMessages_.raise(message, deckIndex);
}

void MixerApp::setDeckNotice(int deckIndex, int notice) {
  if (deckIndex < 0 || deckIndex > 1) return;
  deckNotice[static_cast<size_t>(deckIndex)].store(notice, std::memory_order_relaxed);
}

void MixerApp::setPitchChanged() { pitchChanged.store(true, std::memory_order_relaxed); }

bool MixerApp::autoMix() const { return Browser::autoMix.load(std::memory_order_relaxed); }

bool MixerApp::autoBpm() const { return Browser::autoBpm.load(std::memory_order_relaxed); }

bool MixerApp::optimizedBeatDetection() const { return settings.optimizedBeatDetection; }

bool MixerApp::levelAppliedWhileWriting() const { return settings.useWaveOut; }

// ---- ScopeSource: called on the display thread ----

// The display thread only draws while the display state says running, which the
// user-interface thread writes (release) after the audio engine exists; the engine
// outlives the display thread.
void MixerApp::fillScopeSeries(int others[kScopeColumns], int active[kScopeColumns]) const {
  const int current = activeDeck.load(std::memory_order_relaxed);
  const Deck* activeOne = deck(current);
  const Deck* otherOne = deck(1 - current);
  if (otherOne) {
    otherOne->waveSummary(others);
  } else {
    std::fill(others, others + kScopeColumns, 0);
  }
  if (activeOne) {
    activeOne->waveSummary(active);
  } else {
    std::fill(active, active + kScopeColumns, 0);
  }
}

}  // namespace mixotron
