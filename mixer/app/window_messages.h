#pragma once

#include "mixer/deck/deck_host.h"

#include <QEvent>

namespace mixotron {

// The window messages of the mixer's own and of the mixing table, as the Qt event
// types the main window receives. The deck engine's two messages keep their
// numbers (1024 and 1025, both above QEvent::User). The joystick's numbers lie
// below QEvent::User, where Qt keeps its own types, so they are raised above it.
inline constexpr int MM_JOY1MOVE = 928;
inline constexpr int MM_JOY1BUTTONDOWN = 949;

inline constexpr QEvent::Type kMixPointEvent = static_cast<QEvent::Type>(MSG_MIX_POINT);
inline constexpr QEvent::Type kTrackEndEvent = static_cast<QEvent::Type>(MSG_TRACK_END);
inline constexpr QEvent::Type kJoystickMoveEvent =
    static_cast<QEvent::Type>(QEvent::User + MM_JOY1MOVE);
inline constexpr QEvent::Type kJoystickButtonEvent =
    static_cast<QEvent::Type>(QEvent::User + MM_JOY1BUTTONDOWN);
// The display thread has a new beat display picture to show.
inline constexpr QEvent::Type kScopeReadyEvent = static_cast<QEvent::Type>(QEvent::User + 2000);

// The main window's timers, by the ids the system gives them.
inline constexpr int TIMER_MIX = 149;
inline constexpr int TIMER_HISTORY_0 = 150;
inline constexpr int TIMER_HISTORY_1 = 151;
inline constexpr int TIMER_PANELS = 160;

inline constexpr int kMixStepPeriodMs = 200;
inline constexpr int kHistoryDelayMs = 40000;
inline constexpr int kPanelRefreshPeriodMs = 100;

}  // namespace mixotron
