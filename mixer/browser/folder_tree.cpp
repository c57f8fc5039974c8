// Browser: the folder tree over our namespace, and the file list of the folder
// selected in it.
#include "mixer/browser/browser.h"

#include "mixer/app/mixer_app.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/browser/folder_listing.h"
#include "mixer/browser/folder_tree_item.h"
#include "mixer/browser/track_list_model.h"
#include "mixer/browser/track_order.h"
#include "common/text_compare.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace mixotron {

namespace {

// How often the file list takes in the tags read meanwhile, in milliseconds: often
// enough that they seem to come with the list, seldom enough to cost nothing.
constexpr int kFileTagPollMs = 50;

enum class FolderKind { Desktop, Home, FileSystemRoot, Volume, Folder };

FolderKind kindOf(const ShellNamespace& shell, const ItemIdList& absolute) {
  const std::optional<std::vector<std::string>> components = pidlComponents(absolute);
  if (!components || components->empty()) return FolderKind::Desktop;
  if (components->size() > 1) return FolderKind::Folder;
  const std::string& location = components->front();
  if (location == "/") return FolderKind::FileSystemRoot;
  if (location == shell.homeFolder()) return FolderKind::Home;
  return FolderKind::Volume;
}

QIcon folderIcon(FolderKind kind) {
  QStyle* style = QApplication::style();
  switch (kind) {
    case FolderKind::Desktop:
      return style->standardIcon(QStyle::SP_DesktopIcon);
    case FolderKind::Home:
      return style->standardIcon(QStyle::SP_DirHomeIcon);
    case FolderKind::FileSystemRoot:
      return style->standardIcon(QStyle::SP_DriveHDIcon);
    case FolderKind::Volume:
      return style->standardIcon(QStyle::SP_DriveCDIcon);
    case FolderKind::Folder:
      break;
  }
  // Closed, and open while selected.
  QIcon icon = style->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
  for (const QSize& size : open.availableSizes()) icon.addPixmap(open.pixmap(size), QIcon::Selected);
  return icon;
}

// Siblings stand in the tree's own alphabetical order.
int sortedPlace(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text) {
  const int count = parent ? parent->childCount() : tree->topLevelItemCount();
  const QByteArray name = text.toUtf8();
  int place = count;
  for (int i = 0; i < count; ++i) {
    const QTreeWidgetItem* sibling = parent ? parent->child(i) : tree->topLevelItem(i);
    const QByteArray other = sibling->text(0).toUtf8();
    if (compareIgnoringCase(std::string_view(name.constData(), static_cast<size_t>(name.size())),
                            std::string_view(other.constData(), static_cast<size_t>(other.size()))) < 0) {
      place = i;
      break;
    }
  }
  return place;
}

bool isBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* folder) {
  if (!item) return false;
  for (const QTreeWidgetItem* above = item->parent(); above; above = above->parent()) {
    if (above == folder) return true;
  }
  return false;
}

}  // namespace

// The saved root, or the desktop when the saved folder is gone (a removed drive, a
// renamed folder) or the saved list is damaged.
void Browser::fillTreeFromRoot() {
  std::optional<ItemIdList>& root = app_.settings.initialFolder;
  if (!root || !pidlComponents(*root)) root = ShellNamespace::desktop();
  const PidlParts parts = pidlSplit(&*root);
  if (insertFolderItem(nullptr, parts.parent, parts.last)) return;
  root = ShellNamespace::desktop();
  insertFolderItem(nullptr, ShellNamespace::desktop(), pidlCopy(&*root));
}

bool Browser::insertFolderItem(QTreeWidgetItem* parent, const ItemIdList& parentAbsolute,
                               ItemIdList relative) {
  const ShellItemAttributes attributes = shell_.attributesOf(parentAbsolute, relative);
  if (!attributes.fileSystem && !attributes.fileSystemAncestor) return false;
  const QString text = QString::fromUtf8(shell_.displayName(parentAbsolute, relative));
  ItemIdList absolute = pidlConcat(&parentAbsolute, &relative);
  const FolderKind kind = kindOf(shell_, absolute);
  auto* item = new FolderTreeItem(std::move(relative), std::move(absolute));
  item->setText(0, text);
  item->setIcon(0, folderIcon(kind));
  // The expand button shows without listing the subfolders first.
  item->setChildIndicatorPolicy(attributes.hasSubfolder ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicator);
  const int place = sortedPlace(folderTree, parent, text);
  if (parent) {
    parent->insertChild(place, item);
    return true;
  }
  folderTree->insertTopLevelItem(place, item);
  // The root opens on its subfolders and its files.
  item->setExpanded(true);
  folderTree->setCurrentItem(item);
  return true;
}

void Browser::expandFolderItem(QTreeWidgetItem* treeItem) {
  auto* item = dynamic_cast<FolderTreeItem*>(treeItem);
  if (!item || item->childCount() > 0) return;
  folderTree->setUpdatesEnabled(false);
  for (ItemIdList& child : shell_.folders(item->absolute)) {
    insertFolderItem(item, item->absolute, std::move(child));
  }
  folderTree->setUpdatesEnabled(true);
}

// A collapsed folder forgets its subfolders; the next expansion reads the folder
// afresh, so the tree follows the disk.
void Browser::collapseFolderItem(QTreeWidgetItem* item) {
  if (!item) return;
  // A selection at any depth below moves to the collapsed folder first, which then
  // lists its files as any selection change does: the list never shows a folder
  // that has left the tree.
  if (isBelow(folderTree->currentItem(), item)) folderTree->setCurrentItem(item);
  qDeleteAll(item->takeChildren());
}

// The tree reads a folder's subfolders only when it expands; a folder selected
// again is asked afresh whether it has any, so one that gained subfolders since it
// was listed shows its expand button (and one that lost them, unexpanded, none).
void Browser::onFolderSelected(QTreeWidgetItem* treeItem) {
  auto* item = dynamic_cast<FolderTreeItem*>(treeItem);
  if (item && !clearingTree && item->childCount() == 0) {
    const PidlParts parts = pidlSplit(&item->absolute);
    const bool hasSubfolder = shell_.attributesOf(parts.parent, item->relative).hasSubfolder;
    item->setChildIndicatorPolicy(hasSubfolder ? QTreeWidgetItem::ShowIndicator
                                               : QTreeWidgetItem::DontShowIndicator);
  }
  fillFileList(treeItem);
}

void Browser::emptyFolderTree() {
  fillFileList(nullptr);
  clearingTree = true;
  folderTree->clear();
  clearingTree = false;
}

// The list is filled from the file names at once and the tags follow from a
// thread of their own: opening every file of a large folder, or of one on a slow
// drive, would hold the whole mixer up for seconds.
void Browser::fillFileList(QTreeWidgetItem* treeItem) {
  if (clearingTree) return;
  if (fileListTags_) fileListTags_->cancel();
  fileListModel_->beginBulkChange();
  if (auto* item = dynamic_cast<FolderTreeItem*>(treeItem)) {
    const InHistory inHistory = [this](const std::string& title, const std::string& artist) {
      return lists_ && lists_->isInHistory(title, artist);
    };
    std::vector<ListedTrack> tracks = refillFileList(
        fileList, shell_, item->absolute, app_.trackInfoCache.get(), inHistory, TagReading::Off);
    fileSortKey = kSortAfterRefill;
    if (fileListTags_) {
      fileListTags_->start(std::move(tracks), app_.trackInfoCache.get(), inHistory);
      if (fileListTags_->busy()) fileListTagTimer_->start();
    }
  } else {
    fileList.clear();
  }
  fileListModel_->endBulkChange();
}

void Browser::createFileListTags() {
  fileListTags_ = std::make_unique<FileListTags>(fileList);
  fileListTagTimer_ = std::make_unique<QTimer>();
  fileListTagTimer_->setInterval(kFileTagPollMs);
  QObject::connect(fileListTagTimer_.get(), &QTimer::timeout, [this] { applyFileListTags(); });
}

// Brings in the tags read so far; once all are in, the list takes its order again
// by the last sort key, as titles, tempos and played marks may have changed.
void Browser::applyFileListTags() {
  if (!fileListTags_) return;
  if (fileListTags_->apply()) {
    const int key = fileSortKey;
    fileList.sort(
        [key](const TrackEntry& a, const TrackEntry& b) { return compareFileEntries(a, b, key); });
  }
  if (!fileListTags_->busy()) fileListTagTimer_->stop();
}

bool Browser::readingFileTags() const { return fileListTags_ && fileListTags_->busy(); }

void Browser::sortFileList(int column) {
  const int key = nextSortKey(column, fileSortKey);
  fileSortKey = key;
  fileList.sort([key](const TrackEntry& a, const TrackEntry& b) { return compareFileEntries(a, b, key); });
}

void Browser::rootToDesktop() {
  app_.settings.initialFolder = ShellNamespace::desktop();
  emptyFolderTree();
  fillTreeFromRoot();
}

void Browser::rootToSelectedFolder() {
  auto* item = dynamic_cast<FolderTreeItem*>(folderTree->currentItem());
  if (!item || !item->parent()) return;
  app_.settings.initialFolder = pidlCopy(&item->absolute);
  emptyFolderTree();
  fillTreeFromRoot();
}

}  // namespace mixotron
