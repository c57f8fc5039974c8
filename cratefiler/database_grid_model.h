#pragma once

#include <QAbstractTableModel>

#include <string_view>
#include <unordered_map>

#include "cratefiler/music_database.h"
#include "cratefiler/search_rows.h"
#include "cratefiler/split_entry.h"

namespace mixotron::cratefiler {

// The results grid's content: a header of "Title", "Artist", "CD", "Path" and one
// row per entry that the last search found, with the fields SplitEntry gives. The
// view asks only for the rows on screen, and each is split when first asked, so a
// grid over a million entries costs one index per row.
//
// The grid shows the database as the last refill found it: whoever changes the
// database refills it at once. A scan leaves the database alone while it walks the
// drive, so the rows painted meanwhile are the database's own.
class DatabaseGridModel : public QAbstractTableModel {
 public:
  explicit DatabaseGridModel(const MusicDatabase& database, QObject* parent = nullptr);

  // Refreshes the rows from the database and the mask (upper-cased, "" for all).
  void refill(std::string_view upperMask);

  // The number of entries the last refill found; the grid shows at least one row,
  // an empty one when this is 0.
  std::size_t rowsWritten() const { return rows_.count(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const EntryFields& fieldsOfRow(int row) const;

  const MusicDatabase& database_;
  SearchRows rows_;
  // The fields of the rows shown so far; bounded, as a view shows a screenful.
  mutable std::unordered_map<int, EntryFields> shownRows_;
};

}  // namespace mixotron::cratefiler
