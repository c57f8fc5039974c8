#pragma once

#include "mixer/browser/row_order_model.h"

#include <string_view>
#include <vector>

namespace mixotron {

// Shows the lines a database search found: Title, Artist, Disc, Path (the folder).
// The rows point into the database text; the cells are made when the view asks.
class DatabaseResultsModel : public RowOrderModel {
 public:
  explicit DatabaseResultsModel(std::vector<std::string_view>& lines);

  // Replaces the rows by `found`.
  void setResults(std::vector<std::string_view> found);
  // Orders the rows by a sort key: the column, plus 8 for the reversed order.
  void sortByKey(int key);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<std::string_view>& lines_;
};

}  // namespace mixotron
