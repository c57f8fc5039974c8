/*
 * Sets up a QTreeView as a report-style list with whole-row, multi-row selection and dragging
 * only, and turns a drag into the browser's own drag instead of a system one. While the browser's
 * drag count is nonzero, the view's mouse moves and the release are mapped into main-window
 * coordinates and handed to the app instead of to the tree view. On release, a drag the app did
 * not end is ended here.
 */
#include "mixer/browser/browser_list_view.h"

#include "mixer/app/mixer_app.h"
#include "mixer/browser/browser.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <cmath>

namespace mixotron {

BrowserListView::BrowserListView(Browser& browser, int controlId, QWidget* parent)
    : QTreeView(parent), browser_(browser), controlId_(controlId) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  // A zero minimum lets a saved column width of 0 be restored as it is.
  header()->setMinimumSectionSize(0);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header()->setSectionResizeMode(QHeaderView::Interactive);
}

void BrowserListView::startDrag(Qt::DropActions) {
  // The results rows are database lines, not track entries, so they start a different kind of
  // drag.
  if (controlId_ == IDC_RESULTS) {
    browser_.beginDatabaseDrag();
  } else {
    browser_.beginTrackDrag(this);
  }
}

void BrowserListView::mouseMoveEvent(QMouseEvent* event) {
  if (forwardToWindow(event)) return;
  QTreeView::mouseMoveEvent(event);
}

void BrowserListView::mouseReleaseEvent(QMouseEvent* event) {
  if (forwardToWindow(event)) return;
  QTreeView::mouseReleaseEvent(event);
}

// While the browser drags entries, the pointer belongs to the main window: it
// shows the drop cursor and takes the drop, in its own coordinates.
bool BrowserListView::forwardToWindow(QMouseEvent* event) {
  if (browser_.dragCount == 0) return false;
  QWidget* window = this->window();
  const QPointF local = event->position();
  // Flooring before the cast rounds a fraction to the left or above the view downward, so -0.5
  // becomes -1 rather than 0.
  const QPoint at = viewport()->mapTo(
      window, QPoint(static_cast<int>(std::floor(local.x())), static_cast<int>(std::floor(local.y()))));
  MixerApp& app = browser_.app();
  if (event->type() == QEvent::MouseButtonRelease) {
    // Only the low 16 bits are passed, so a point left of the window at -1 arrives as 65535.
    app.onMouseUp(at.x() & 0xFFFF, at.y() & 0xFFFF);
    // A drop that nobody took must not leave the entries or the cursor behind.
    if (browser_.dragCount != 0) browser_.endDrag();
  } else {
    app.onMouseMove(at.x() & 0xFFFF, at.y() & 0xFFFF);
  }
  event->accept();
  return true;
}

}  // namespace mixotron
