#pragma once

#include "mixer/deck/deck_host.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace mixotron::soak {

// What a deck told the window: a posted message (MSG_MIX_POINT, MSG_TRACK_END) or
// a notice for its time box. Both go through one queue, so the window's side sees
// them in the order the engine produced them, as posted messages would arrive.
struct DeckEvent {
  enum class Type { Message, Notice };
  Type type = Type::Message;
  int code = 0;  // the message or the notice
  int deck = 0;  // the message's wParam, or the deck of the notice
};

// The application's side of the decks: queues what the engine thread posts for
// the window's side to handle, and holds the browser options the decks read.
class SoakHost : public DeckHost {
 public:
  void postDeckMessage(int message, int deckIndex) override {
    push({DeckEvent::Type::Message, message, deckIndex});
  }
  void setDeckNotice(int deckIndex, int notice) override {
    push({DeckEvent::Type::Notice, notice, deckIndex});
  }
  void setPitchChanged() override {}
  bool autoMix() const override { return autoMixOn.load(std::memory_order_relaxed); }
  bool autoBpm() const override { return autoBpmOn.load(std::memory_order_relaxed); }
  bool optimizedBeatDetection() const override { return true; }
  bool levelAppliedWhileWriting() const override { return false; }

  // Everything queued so far, oldest first.
  std::vector<DeckEvent> takeEvents() {
    std::vector<DeckEvent> taken;
    std::lock_guard<std::mutex> guard(lock_);
    taken.swap(events_);
    return taken;
  }

  // The browser's "Auto Mix" flag, shared with the playlist; "Auto BPM".
  std::atomic<bool> autoMixOn{false};
  std::atomic<bool> autoBpmOn{true};

 private:
  void push(DeckEvent event) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(event);
  }

  std::mutex lock_;
  std::vector<DeckEvent> events_;
};

}  // namespace mixotron::soak
