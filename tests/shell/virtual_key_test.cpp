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

}  // namespace
}  // namespace mixotron
