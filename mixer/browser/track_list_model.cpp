/*
 * Adapts a TrackList to Qt's item model. The constructor registers the model as the list's
 * observer and the destructor unregisters it, so the list must outlive the model. Each observer
 * call maps onto the matching begin or end call of the Qt model. While a bulk change is open,
 * those calls are dropped and a single model reset covers them all. Cell texts are made on demand
 * in data through trackCellText.
 */
#include "mixer/browser/track_list_model.h"

namespace mixotron {

namespace {

// Indexed by column number, matching trackCellText's column numbers 0 to 2.
const char* const kColumnTitles[] = {"Title", "Artist", "Bpm"};

}  // namespace

TrackListModel::TrackListModel(TrackList& list, const std::array<QPixmap, 4>* icons)
    : list_(list), icons_(icons) {
  // The list holds a single observer pointer, so this replaces any earlier observer.
  list_.setObserver(this);
}

TrackListModel::~TrackListModel() { list_.setObserver(nullptr); }

void TrackListModel::beginBulkChange() {
  // The reset begins before notifications are muted, and in endBulkChange they are unmuted before
  // the reset ends.
  beginResetModel();
  bulk_ = true;
}

void TrackListModel::endBulkChange() {
  bulk_ = false;
  endResetModel();
}

int TrackListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent has no child rows.
  return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int TrackListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TrackListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= list_.size()) return {};
  const size_t row = static_cast<size_t>(index.row());
  if (role == Qt::DisplayRole) {
    // Holds at most 259 bytes of text plus the terminator; a longer title is cut.
    char text[260];
    // A cell with nothing to show gives an empty string rather than an invalid variant.
    if (!trackCellText(list_.entry(row), index.column(), text, sizeof text)) return QString();
    return QString::fromUtf8(text);
  }
  if (role == Qt::DecorationRole && index.column() == 0 && icons_) {
    const int icon = list_.icon(row);
    // An icon number outside 0 to 3 shows no decoration.
    if (icon >= 0 && icon < 4) return (*icons_)[static_cast<size_t>(icon)];
  }
  return {};
}

QVariant TrackListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2) {
    return {};
  }
  return QString::fromLatin1(kColumnTitles[section]);
}

Qt::ItemFlags TrackListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid row is selectable and draggable, and none is editable.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void TrackListModel::aboutToInsert(size_t first, size_t count) {
  if (bulk_) return;
  // The last row is inclusive: an insertion of 3 rows at row 5 gives rows 5 to 7.
  beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}

void TrackListModel::inserted() {
  if (!bulk_) endInsertRows();
}

void TrackListModel::aboutToRemove(size_t first, size_t count) {
  if (bulk_) return;
  beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}

void TrackListModel::removed() {
  if (!bulk_) endRemoveRows();
}

void TrackListModel::aboutToReorder() {
  if (!bulk_) beginRowOrderChange();
}

void TrackListModel::reordered(const std::vector<size_t>& oldRows) {
  if (!bulk_) endRowOrderChange(oldRows);
}

void TrackListModel::iconsChanged(size_t first, size_t last) {
  if (bulk_) return;
  // Only column 0 carries the icon, so only column 0 is reported as changed.
  emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), 0),
                   {Qt::DecorationRole});
}

void TrackListModel::textsChanged(size_t first, size_t last) {
  if (bulk_) return;
  // Title, artist and tempo may all have changed, so the range spans every column.
  emit dataChanged(index(static_cast<int>(first), 0),
                   index(static_cast<int>(last), columnCount() - 1), {Qt::DisplayRole});
}

}  // namespace mixotron
