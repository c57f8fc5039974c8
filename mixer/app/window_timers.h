#pragma once

#include <QBasicTimer>

#include <map>
#include <memory>

class QObject;

namespace mixotron {

// The main window's timers under the ids the mixer gives them (TIMER_MIX, ...).
// Qt numbers its timers itself; this keeps the mapping both ways. Starting a
// running id restarts it with the new period.
class WindowTimers {
 public:
  void start(int id, int periodMs, QObject* receiver);
  void kill(int id);
  void killAll();
  bool isActive(int id) const;
  // The period a running timer was started with; 0 when it does not run.
  int periodOf(int id) const;
  // The mixer's id of a Qt timer; 0 when it is none of ours.
  int idOf(int qtTimerId) const;

 private:
  struct Timer {
    QBasicTimer timer;
    int periodMs = 0;
  };
  std::map<int, std::unique_ptr<Timer>> timers_;
};

}  // namespace mixotron
