#include "mixer/app/virtual_key.h"

#include <QChar>

namespace mixotron {

namespace {

struct KeyPair {
  int qtKey;
  int virtualKey;
};

constexpr KeyPair kNamedKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},
};

// X11 and Wayland number the keys by the Linux input codes plus 8.
constexpr uint32_t kXkbKeycodeOffset = 8;

// The letter rows of a US keyboard by Linux input code: Q..P from 16, A..L from
// 30, Z..M from 44.
struct LetterRow {
  uint32_t firstInputCode;
  const char* letters;
};
constexpr LetterRow kLetterRows[] = {{16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};

// A letter of some other alphabet: Qt names a printable key by its character.
bool otherAlphabetLetter(int qtKey) {
  return qtKey > 0x7F && qtKey <= 0xFFFF && QChar(static_cast<char16_t>(qtKey)).isLetter();
}

}  // namespace

int virtualKeyCode(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;  // the same numbers
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;  // the same numbers
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.qtKey == qtKey) return pair.virtualKey;
  }
  return 0;
}

int letterAtKeyPlace(uint32_t nativeScanCode) {
  if (nativeScanCode < kXkbKeycodeOffset) return 0;
  const uint32_t inputCode = nativeScanCode - kXkbKeycodeOffset;
  for (const LetterRow& row : kLetterRows) {
    for (uint32_t i = 0; row.letters[i] != '\0'; ++i) {
      if (row.firstInputCode + i == inputCode) return row.letters[i];
    }
  }
  return 0;
}

int virtualKeyOfPress(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode) {
  if (modifiers & Qt::AltModifier) return 0;
  if (const int code = virtualKeyCode(qtKey)) return code;
  // Only a letter stands in for a letter: punctuation on a letter's place (as in
  // Dvorak) stays a key without a code.
  return otherAlphabetLetter(qtKey) ? letterAtKeyPlace(nativeScanCode) : 0;
}

}  // namespace mixotron
