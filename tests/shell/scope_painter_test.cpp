#include "mixer/screen/scope_painter.h"
#include "mixer/screen/scope_picture_exchange.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace mixotron {
namespace {

using Runs = std::vector<std::pair<uint16_t, int>>;

// The colours of a column from the bottom row up, as runs of equal words.
Runs columnFromBottom(const std::vector<uint16_t>& picture, int column) {
  Runs runs;
  for (int row = kScopeRows - 1; row >= 0; --row) {
    const uint16_t word = picture[static_cast<size_t>(row * kScopeRowWords + column)];
    if (!runs.empty() && runs.back().first == word) {
      ++runs.back().second;
    } else {
      runs.emplace_back(word, 1);
    }
  }
  return runs;
}

TEST(ScopePainter, ColumnsOverlayTheActiveAndTheOtherDeck) {
  struct Case {
    const char* name;
    int other;
    int active;
    Runs expected;
  };
  const Case cases[] = {
      {"both silent", 0, 0, {{SCOPE_BACKGROUND, 243}}},
      {"equal heights", 90, 90, {{SCOPE_BOTH, 90}, {SCOPE_BACKGROUND, 153}}},
      {"active above",
       50,
       200,
       {{SCOPE_BOTH, 50}, {SCOPE_ACTIVE_ABOVE, 150}, {SCOPE_BACKGROUND, 43}}},
      {"other above",
       120,
       30,
       {{SCOPE_BOTH, 30}, {SCOPE_OTHER_ABOVE, 90}, {SCOPE_BACKGROUND, 123}}},
      {"full height keeps the top row", 242, 0, {{SCOPE_OTHER_ABOVE, 242}, {SCOPE_BACKGROUND, 1}}},
      {"too high is full height", 0, 5000, {{SCOPE_ACTIVE_ABOVE, 242}, {SCOPE_BACKGROUND, 1}}},
      {"negative is silent", -7, -7, {{SCOPE_BACKGROUND, 243}}},
  };
  int others[kScopeColumns] = {};
  int active[kScopeColumns] = {};
  for (size_t i = 0; i < std::size(cases); ++i) {
    others[i * 100] = cases[i].other;
    active[i * 100] = cases[i].active;
  }
  // A word past the picture and the padding word of every row must stay untouched.
  std::vector<uint16_t> picture(kScopePictureWords + 1, 0x1234);
  paintScope(others, active, picture.data(), kScopeRowWords);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(columnFromBottom(picture, static_cast<int>(i * 100)), cases[i].expected);
  }
  EXPECT_EQ(columnFromBottom(picture, 1), (Runs{{SCOPE_BACKGROUND, 243}}));
  EXPECT_EQ(picture[kScopePictureWords], 0x1234);
}

TEST(ScopePictureExchange, ShowsTheNewestWholePictureAndNeverOneBeingDrawn) {
  ScopePictureExchange exchange;
  EXPECT_EQ(exchange.newestPicture()[0], SCOPE_BACKGROUND);

  exchange.drawingPicture()[0] = 1;
  exchange.publish();
  exchange.drawingPicture()[0] = 2;
  exchange.publish();
  const uint16_t* shown = exchange.newestPicture();
  EXPECT_EQ(shown[0], 2);  // the newer of two unread pictures

  // The display thread goes on drawing; the picture on screen stays whole.
  for (uint16_t word = 3; word < 10; ++word) {
    exchange.drawingPicture()[0] = word;
    EXPECT_NE(exchange.drawingPicture(), shown);
    exchange.publish();
  }
  EXPECT_EQ(shown[0], 2);
  EXPECT_EQ(exchange.newestPicture()[0], 9);
  // Nothing new: the same picture again.
  const uint16_t* again = exchange.newestPicture();
  EXPECT_EQ(again[0], 9);
}

}  // namespace
}  // namespace mixotron
