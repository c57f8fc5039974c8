#include "mixer/browser/database_results_model.h"

#include "mixer/browser/database_text.h"
#include "mixer/browser/track_order.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace mixotron {

namespace {

const char* const kColumnTitles[] = {"Title", "Artist", "Disc", "Path"};

}  // namespace

DatabaseResultsModel::DatabaseResultsModel(std::vector<std::string_view>& lines)
    : lines_(lines) {}

void DatabaseResultsModel::setResults(std::vector<std::string_view> found) {
  beginResetModel();
  lines_ = std::move(found);
  endResetModel();
}

// Each row's text of the sorted column is made once, not at every comparison:
// a title means parsing the file name, and a million rows take twenty million
// comparisons. The order is the one compareDatabaseLines gives.
void DatabaseResultsModel::sortByKey(int key) {
  const int column = key % 8;
  const bool reversed = key >= 8;
  std::vector<std::string> texts;
  texts.reserve(lines_.size());
  for (std::string_view line : lines_) texts.push_back(databaseCellText(line, column));
  std::vector<size_t> order(lines_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int result = compareTextsIgnoringCase(texts[a], texts[b]);
    return reversed ? result > 0 : result < 0;
  });
  std::vector<std::string_view> sorted;
  sorted.reserve(lines_.size());
  for (size_t i : order) sorted.push_back(lines_[i]);
  // The rows only move: the selection and the current row go with them.
  beginRowOrderChange();
  lines_ = std::move(sorted);
  endRowOrderChange(order);
}

int DatabaseResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int DatabaseResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 4;
}

QVariant DatabaseResultsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() ||
      static_cast<size_t>(index.row()) >= lines_.size()) {
    return {};
  }
  const std::string text = databaseCellText(lines_[static_cast<size_t>(index.row())], index.column());
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant DatabaseResultsModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3) {
    return {};
  }
  return QString::fromLatin1(kColumnTitles[section]);
}

Qt::ItemFlags DatabaseResultsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

}  // namespace mixotron
