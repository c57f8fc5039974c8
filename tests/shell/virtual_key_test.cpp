#include "mixer/app/virtual_key.h"

#include <gtest/gtest.h>

#include <Qt>

namespace mixotron {
namespace {

TEST(VirtualKey, QtKeysBecomeTheKeyboardTablesCodes) {
  struct Case {
    int qtKey;
    int code;
  } cases[] = {
      {Qt::Key_Tab, 9},      {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},    {Qt::Key_Escape, 27},
      {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_Left, 37},
      {Qt::Key_Up, 38},      {Qt::Key_Right, 39},  {Qt::Key_Down, 40},     {Qt::Key_Delete, 46},
      {Qt::Key_0, 48},       {Qt::Key_A, 65},      {Qt::Key_L, 76},        {Qt::Key_Z, 90},
      {Qt::Key_F1, 112},     {Qt::Key_F6, 117},    {Qt::Key_F12, 123},     {Qt::Key_Eacute, 0},
      {Qt::Key_VolumeUp, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(virtualKeyCode(c.qtKey), c.code) << c.qtKey;
}

// X11 and Wayland key codes: the Linux input code plus 8.
constexpr uint32_t keyAt(uint32_t inputCode) { return inputCode + 8; }

TEST(VirtualKey, TheLetterOfAKeyPlaceFollowsTheUsRows) {
  struct Case {
    uint32_t scanCode;
    int letter;
  } cases[] = {
      {keyAt(15), 0},   {keyAt(16), 'Q'}, {keyAt(25), 'P'}, {keyAt(26), 0},
      {keyAt(29), 0},   {keyAt(30), 'A'}, {keyAt(31), 'S'}, {keyAt(38), 'L'},
      {keyAt(39), 0},   {keyAt(43), 0},   {keyAt(44), 'Z'}, {keyAt(49), 'N'},
      {keyAt(50), 'M'}, {keyAt(51), 0},   {0, 0},           {7, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(letterAtKeyPlace(c.scanCode), c.letter) << c.scanCode;
}

TEST(VirtualKey, APressGivesTheLayoutsKeyOrTheLetterAtItsPlace) {
  constexpr int kCyrillicZe = 0x0417;    // on P's place in the Russian layout
  constexpr int kCyrillicDe = 0x0414;    // on L's place
  constexpr int kCyrillicHa = 0x0425;    // on the place of "[", which holds no letter
  constexpr int kGreekSigma = 0x03A3;    // on S's place in the Greek layout
  constexpr int kCyrillicSoft = 0x042C;  // on M's place
  struct Case {
    const char* what;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    uint32_t scanCode;
    int code;
  } cases[] = {
      {"Cyrillic on P", kCyrillicZe, Qt::NoModifier, keyAt(25), 'P'},
      {"Cyrillic on L", kCyrillicDe, Qt::NoModifier, keyAt(38), 'L'},
      {"Cyrillic on M, Shift", kCyrillicSoft, Qt::ShiftModifier, keyAt(50), 'M'},
      {"Greek on S", kGreekSigma, Qt::NoModifier, keyAt(31), 'S'},
      {"Cyrillic off the letter rows", kCyrillicHa, Qt::NoModifier, keyAt(26), 0},
      {"Cyrillic without a key code", kCyrillicZe, Qt::NoModifier, 0, 0},
      {"the layout's Latin letter wins (AZERTY A on Q)", Qt::Key_A, Qt::NoModifier, keyAt(16), 'A'},
      {"punctuation on a letter's place", Qt::Key_Apostrophe, Qt::NoModifier, keyAt(16), 0},
      {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, keyAt(25), 'P'},
      {"Alt+P", Qt::Key_P, Qt::AltModifier, keyAt(25), 0},
      {"Alt+Cyrillic on P", kCyrillicZe, Qt::AltModifier, keyAt(25), 0},
      {"Alt+F1", Qt::Key_F1, Qt::AltModifier, 0, 0},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, keyAt(15), 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtualKeyOfPress(c.qtKey, c.modifiers, c.scanCode), c.code) << c.what;
  }
}

}  // namespace
}  // namespace mixotron
