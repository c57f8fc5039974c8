#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace mixotron {

// Keeps the keyboard where it was across a question box and the view switch that
// redraws the panel after it: showing view 4 again hands the keys to the search
// edit, and the deck keys would stop working.
//
// User-interface thread only.
class KeyboardFocusKeeper {
 public:
  // `searchTyping` is MixerApp::searchTyping, which the search edit sets while it
  // has the keys.
  explicit KeyboardFocusKeeper(bool& searchTyping)
      : focused_(QApplication::focusWidget()),
        searchTyping_(searchTyping),
        wasTyping_(searchTyping) {}

  void restore() {
    if (focused_) {
      focused_->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* taken = QApplication::focusWidget()) {
      // The keys went to the window itself.
      taken->clearFocus();
    }
    // The edit may have kept the focus after Esc gave the keys back to the decks,
    // and a window that is not active yet is told of its focus later.
    searchTyping_ = wasTyping_;
  }

 private:
  QPointer<QWidget> focused_;
  bool& searchTyping_;
  bool wasTyping_;
};

}  // namespace mixotron
