#include "cratefiler/database_grid_model.h"

#include <algorithm>
#include <array>
#include <limits>

namespace mixotron::cratefiler {

namespace {

const std::array<const char*, 4> kColumnCaptions = {"Title", "Artist", "CD", "Path"};

// Far more than a screen holds; reached only by scrolling through a large grid.
constexpr std::size_t kMaxShownRows = 4096;

const std::string& fieldOfColumn(const EntryFields& fields, int column) {
  switch (column) {
    case 0: return fields.title;
    case 1: return fields.artist;
    case 2: return fields.disc;
    default: return fields.folder;
  }
}

}  // namespace

DatabaseGridModel::DatabaseGridModel(const MusicDatabase& database, QObject* parent)
    : QAbstractTableModel(parent), database_(database) {}

void DatabaseGridModel::refill(std::string_view upperMask) {
  beginResetModel();
  rows_.refill(database_, upperMask);
  shownRows_.clear();
  endResetModel();
}

int DatabaseGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const std::size_t rows = std::max<std::size_t>(rows_.count(), 1);
  return static_cast<int>(std::min<std::size_t>(rows, std::numeric_limits<int>::max()));
}

int DatabaseGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kColumnCaptions.size());
}

const EntryFields& DatabaseGridModel::fieldsOfRow(int row) const {
  const auto shown = shownRows_.find(row);
  if (shown != shownRows_.end()) return shown->second;
  if (shownRows_.size() >= kMaxShownRows) shownRows_.clear();
  const std::string_view entry = database_.entry(rows_.entryIndex(static_cast<std::size_t>(row)));
  return shownRows_.emplace(row, SplitEntry(entry)).first->second;
}

QVariant DatabaseGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  if (static_cast<std::size_t>(index.row()) >= rows_.count()) return QString();  // the empty row
  const std::string& field = fieldOfColumn(fieldsOfRow(index.row()), index.column());
  return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

QVariant DatabaseGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      section >= static_cast<int>(kColumnCaptions.size())) {
    return {};
  }
  if (role == Qt::DisplayRole) return QString::fromLatin1(kColumnCaptions[section]);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

}  // namespace mixotron::cratefiler
