// Browser: the search in the music database (view 4).
#include "mixer/browser/browser.h"

#include "common/forms/wait_cursor.h"
#include "common/music_database_line.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/browser/database_results_model.h"
#include "mixer/browser/track_order.h"

#include <QLabel>
#include <QLineEdit>

namespace mixotron {

namespace {

// At most `limit` bytes of UTF-8 text, never ending inside a character.
std::string cutUtf8(const QByteArray& text, size_t limit) {
  size_t length = std::min(static_cast<size_t>(text.size()), limit);
  if (length < static_cast<size_t>(text.size())) {
    while (length > 0 && (static_cast<unsigned char>(text[static_cast<qsizetype>(length)]) & 0xC0) == 0x80) {
      --length;
    }
  }
  return std::string(text.constData(), length);
}

constexpr size_t kSearchTextLimit = 255;

}  // namespace

// The database is read once, when the panel is built: what the database maker
// changes later is seen at the next start.
void Browser::loadDatabase() {
  databaseText.load(std::string(kMusicDatabaseFileName));
}

void Browser::runSearch() {
  if (!databaseText.loaded()) return;
  WaitCursor wait;
  resultsView->setUpdatesEnabled(false);
  std::vector<std::string_view> found = databaseText.search(searchText);
  const int count = static_cast<int>(found.size());
  resultsModel_->setResults(std::move(found));
  matchCount->setText(QStringLiteral("%1 matches").arg(count));
  resultsView->setUpdatesEnabled(true);
}

void Browser::onSearchClicked() {
  searchText = upperCaseMask(cutUtf8(searchEdit->text().toUtf8(), kSearchTextLimit));
  // Typing next replaces the mask.
  searchEdit->selectAll();
  runSearch();
}

void Browser::sortResults(int column) {
  WaitCursor wait;
  const int key = nextSortKey(column, resultsSortKey);
  resultsSortKey = key;
  resultsModel_->sortByKey(key);
}

}  // namespace mixotron
