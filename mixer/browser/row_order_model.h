#pragma once

#include <QAbstractTableModel>

#include <cstddef>
#include <vector>

namespace mixotron {

// A table model whose rows a sort moves about. The views are told of a new layout,
// not of new rows, and every index they keep (the selection, the current row)
// follows its row to where it went.
class RowOrderModel : public QAbstractTableModel {
 protected:
  // Before the rows move.
  void beginRowOrderChange() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  }

  // After they moved: `oldRows[i]` is the row that the row now at i had before.
  void endRowOrderChange(const std::vector<size_t>& oldRows) {
    std::vector<int> newRowOf(oldRows.size(), -1);
    for (size_t row = 0; row < oldRows.size(); ++row) {
      if (oldRows[row] < newRowOf.size()) newRowOf[oldRows[row]] = static_cast<int>(row);
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
      const auto oldRow = static_cast<size_t>(index.row());
      const int newRow = oldRow < newRowOf.size() ? newRowOf[oldRow] : -1;
      after.push_back(newRow < 0 ? QModelIndex() : this->index(newRow, index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
};

}  // namespace mixotron
