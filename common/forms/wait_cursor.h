#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace mixotron {

// Shows the hourglass while it lives; the cursor from before comes back however
// the work ends.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace mixotron
