#pragma once

#include "platform/item_id_list.h"

#include <QTreeWidgetItem>

namespace mixotron {

// A folder of the tree with where it lies in the namespace. Its data goes with it
// when the tree deletes it (a collapse, a rebuild).
class FolderTreeItem : public QTreeWidgetItem {
 public:
  FolderTreeItem(ItemIdList relativeItem, ItemIdList absoluteList)
      : relative(std::move(relativeItem)), absolute(std::move(absoluteList)) {}

  ItemIdList relative;  // the item inside its parent folder; empty for the desktop
  ItemIdList absolute;  // the whole list from the desktop
};

}  // namespace mixotron
