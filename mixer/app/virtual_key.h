#pragma once

namespace mixotron {

// The virtual-key code (the number the keyboard handler's tables use: Tab 9, Enter
// 13, Space 32, Page Up 33, arrows 37..40, Delete 46, digits 48..57, letters 65..90,
// F1..F12 112..123, ...) of a Qt key; 0 for a key without one.
int virtualKeyCode(int qtKey);

}  // namespace mixotron
