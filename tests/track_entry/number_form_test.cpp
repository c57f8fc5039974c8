// Every number the mixer shows keeps the "120.0" form under a desktop locale whose
// decimal sign is a comma. The desktop's locale reaches the process through Qt,
// which calls setlocale(LC_ALL, "") at start; printf-style formatting would then
// write "120,0".
#include "mixer/browser/track_entry.h"
#include "mixer/surface/panel_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace mixotron {
namespace {

class NumberFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LOCPATH", MIXOTRON_COMMA_LOCALES, 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "no de_DE.UTF-8 locale under " MIXOTRON_COMMA_LOCALES
           " (scripts/install-deps.sh installs the locale sources it is made from)";
    // The locale is really one that breaks printf-style numbers.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 120.0);
    ASSERT_EQ(std::string(printed), "120,0");
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

std::string bpmCell(float bpm) {
  TrackEntry entry{"Artist", "Title", "/m/Artist - Title.mp3", bpm, 0};
  char text[32] = "unchanged";
  if (!trackCellText(entry, 2, text, sizeof text)) return text;
  return text;
}

TEST_F(NumberFormTest, TheBpmColumnUsesAPoint) {
  EXPECT_EQ(bpmCell(120.0f), "120.0");
  EXPECT_EQ(bpmCell(127.96f), "128.0");
  EXPECT_EQ(bpmCell(99.94f), "99.9");
  EXPECT_EQ(bpmCell(0.0f), "unchanged");  // an unknown tempo leaves the cell alone
}

TEST_F(NumberFormTest, TheDeckTempoLinesAndPitchUseAPoint) {
  DeckReadout deck;
  deck.duration = 180;
  deck.position = 0.25f;
  deck.pitch = 4506;  // +10 %
  deck.bpm = 120.0f;
  deck.localBpm = 119.5f;
  EXPECT_EQ(tempoBoxLines(deck), (std::vector<PanelLine>{{"local: 131.5 bpm", 0},
                                                         {"global: 132.0 bpm", 20}}));
  EXPECT_EQ(pitchPercentText(4506), "+10.0%");
  EXPECT_EQ(pitchPercentText(3686), "-10.0%");
  EXPECT_EQ(pitchPercentText(4094), "-0.0%");
  EXPECT_EQ(formatPanelTime("Left: ", 1637), "Left: 02:43.7");
}

}  // namespace
}  // namespace mixotron
