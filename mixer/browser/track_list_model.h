#pragma once

#include "mixer/browser/row_order_model.h"
#include "mixer/browser/track_list.h"

#include <QPixmap>

#include <array>

namespace mixotron {

// Shows a TrackList in a report-style list: Title, Artist, Bpm, with the track
// icon before the title. The texts are made when the view asks for them.
class TrackListModel : public RowOrderModel, public TrackListObserver {
 public:
  // `icons`: the four track icons, or none for a list that shows no icons.
  TrackListModel(TrackList& list, const std::array<QPixmap, 4>* icons);
  ~TrackListModel() override;

  // Many changes at once (a refill): the view is told once, at the end.
  void beginBulkChange();
  void endBulkChange();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // TrackListObserver.
  void aboutToInsert(size_t first, size_t count) override;
  void inserted() override;
  void aboutToRemove(size_t first, size_t count) override;
  void removed() override;
  void aboutToReorder() override;
  void reordered(const std::vector<size_t>& oldRows) override;
  void iconsChanged(size_t first, size_t last) override;
  void textsChanged(size_t first, size_t last) override;

 private:
  TrackList& list_;
  const std::array<QPixmap, 4>* icons_;
  bool bulk_ = false;
};

}  // namespace mixotron
