#pragma once

#include <QTreeView>

namespace mixotron {

class Browser;

// One report-style list of the browser panel: rows of cells under a header, the
// whole row selected, several rows at once. Dragging rows starts the browser's own
// drag (the drop lands on the main window's decks or playlist), not a system
// drag-and-drop; until the button comes up, the pointer's moves and the release go
// to the main window, as if it had captured the mouse.
class BrowserListView : public QTreeView {
 public:
  BrowserListView(Browser& browser, int controlId, QWidget* parent);

  int controlId() const { return controlId_; }

  // No type-ahead: letters belong to the decks.
  void keyboardSearch(const QString&) override {}

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool forwardToWindow(QMouseEvent* event);

  Browser& browser_;
  int controlId_;
};

}  // namespace mixotron
