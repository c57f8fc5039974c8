#pragma once

#include <Qt>

#include <cstdint>

namespace mixotron {

// The virtual-key code (the number the keyboard handler's tables use: Tab 9, Enter
// 13, Space 32, Page Up 33, arrows 37..40, Delete 46, digits 48..57, letters 65..90,
// F1..F12 112..123, ...) of a Qt key; 0 for a key without one.
int virtualKeyCode(int qtKey);

// The letter (65..90) printed on the key at this place of a US keyboard, from the
// key's hardware code as X11 and Wayland report it (the Linux input code plus 8);
// 0 for a place that holds no letter.
int letterAtKeyPlace(uint32_t nativeScanCode);

// The virtual-key code of a key press as the keyboard handler sees it, 0 for none.
// The layout names the key; a letter that the table has no code for (a Cyrillic or
// Greek one) counts as the Latin letter at the same place of the keyboard, so the
// deck keys work under every layout. A press with Alt held is the window system's
// (menus, switching windows) and gives none.
int virtualKeyOfPress(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode);

}  // namespace mixotron
