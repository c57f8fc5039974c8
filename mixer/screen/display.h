#pragma once

#include "mixer/screen/scope_picture_exchange.h"

#include <atomic>
#include <string>
#include <thread>

namespace mixotron {

// The display state word.
inline constexpr int DISPLAY_IDLE = 0;
inline constexpr int DISPLAY_RUNNING = 1;
inline constexpr int DISPLAY_PAUSE_REQUEST = -1;

// Where the beat display gets its two graphs: both decks' Deck::waveSummary, the
// deck that is not active into `others`, the active deck into `active`. Called on
// the display thread.
class ScopeSource {
 public:
  virtual ~ScopeSource() = default;
  virtual void fillScopeSeries(int others[kScopeColumns], int active[kScopeColumns]) const = 0;
};

// The window that shows the beat display. The display thread calls showScope after
// each new picture; it must only ask the user-interface thread to repaint (post).
class ScopeScreen {
 public:
  virtual ~ScopeScreen() = default;
  virtual void showScope() = 0;
};

// The display back-end: owns the screen mode and the beat display, which its own
// thread redraws every 17 ms while `state` says running.
//
// The user-interface thread and the display thread share `state` and `stopCount`.
// The user-interface thread may turn running into pause request and then only wait
// (pauseRefresh); the display thread acknowledges a pause request by writing idle
// between two refreshes. So when pauseRefresh returns no refresh is under way and
// none starts until someone writes running again.
class Display {
 public:
  static constexpr int kRefreshPeriodMs = 17;

  virtual ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Draws the beat display of both decks and has it shown; display thread only.
  virtual void drawScope() = 0;
  // Gives the screen back (deactivation) and takes it again (activation).
  virtual void leaveScreen() = 0;
  virtual void enterScreen() = 0;

  // When running: asks for a pause and waits until the display thread has
  // acknowledged it. Otherwise returns at once. User-interface thread.
  void pauseRefresh();

  // The back-end is wholly built: from now on the thread may call drawScope. Until
  // then it only acknowledges pauses, so it never calls into a half-built object.
  void publish() { published_.store(true, std::memory_order_release); }

  bool hasThread() const { return thread_.joinable(); }

  // The newest finished beat display picture, kScopeRows rows of kScopeRowWords
  // 5-6-5 colour words, whichever back-end drew it; user-interface thread.
  const uint16_t* newestPicture() { return pictures_.newestPicture(); }

  std::atomic<int> state{DISPLAY_IDLE};
  // Raised by the user-interface thread to end the display thread, which puts it
  // back to 0 as its last act.
  std::atomic<int> stopCount{0};

 protected:
  // Starts the display thread; when it cannot, stores the fatal start-up message.
  Display(const ScopeSource& source, ScopeScreen& screen, std::string& fatalMessage);

  // Ends the display thread. Every back-end calls it first in its destructor: the
  // thread calls drawScope, which must not run while the back-end is taken apart.
  void stopThread();

  // The part of drawScope that both back-ends share: fills the two series, paints
  // them into the next picture, publishes it and asks the screen to show it.
  void renderScope();

 private:
  void run();
  void refreshOnce();

  const ScopeSource& source_;
  ScopeScreen& screen_;
  ScopePictureExchange pictures_;
  int others_[kScopeColumns] = {};
  int active_[kScopeColumns] = {};
  std::atomic<bool> published_{false};
  std::thread thread_;
};

}  // namespace mixotron
