#pragma once

#include "platform/item_id_list.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mixotron {

// What the folder tree asks of an item before it shows it.
struct ShellItemAttributes {
  bool hasSubfolder = false;        // the tree shows an expand button
  bool fileSystem = false;          // a real folder of the file system
  bool fileSystemAncestor = false;  // holds parts of the file system (the desktop)
};

// One non-folder child of a folder, as the file list sees it.
struct ShellFileChild {
  ItemIdList relative;      // the child's one-item list
  std::string path;         // its path in the file system
  std::string displayName;  // its name as the folder shows it
  bool symbolicLink = false;
};

// Our small shell namespace over the file system. The desktop is a virtual root
// whose children are the home folder, the file-system root "/" and the mounted
// volumes (removable drives and other disks under /media, /run/media and /mnt);
// below them one item is one path component. Hidden names (starting with ".") are
// never listed, and only real folders, not symbolic links to folders, are folders.
class ShellNamespace {
 public:
  // `homeFolder` is the DJ's home; the mounted volumes are read from `mountsFile`
  // (the kernel's mount table in the /proc/self/mounts form).
  explicit ShellNamespace(std::string homeFolder,
                          std::string mountsFile = "/proc/self/mounts");
  // The namespace of the user running the program: $HOME, else the password entry.
  static ShellNamespace forThisUser();

  // The desktop's item-ID list: the empty list.
  static ItemIdList desktop();
  // The list that names `path` below the desktop location that holds it (the home
  // folder when the path lies in it, else the deepest volume, else "/"); nullopt for
  // a relative or empty path.
  std::optional<ItemIdList> listOf(const std::string& path) const;
  // The file-system path that an absolute list names; nullopt for the desktop, a
  // damaged list or a list whose first item is not an absolute path.
  std::optional<std::string> pathOf(const ItemIdList& absolute) const;

  // The attributes of `relative` inside the folder `parentAbsolute`. An item that
  // no longer exists has none of them.
  ShellItemAttributes attributesOf(const ItemIdList& parentAbsolute,
                                   const ItemIdList& relative) const;
  // The item's name as its folder shows it: "Desktop" for the desktop, "Home" for
  // the home folder, "File System" for "/", a volume's folder name, else the file
  // name; "?" when it cannot be had.
  std::string displayName(const ItemIdList& parentAbsolute, const ItemIdList& relative) const;

  // The subfolders of a folder (the desktop's locations for the desktop), as
  // one-item lists in the order the folder gives them; empty when the folder cannot
  // be read.
  std::vector<ItemIdList> folders(const ItemIdList& folderAbsolute) const;
  // The other children: files, symbolic links (to anything) and whatever else is not
  // a real folder; empty for the desktop and for a folder that cannot be read.
  std::vector<ShellFileChild> nonFolders(const ItemIdList& folderAbsolute) const;

  const std::string& homeFolder() const { return home_; }
  // The mounted volumes' mount points, as read at the last call.
  std::vector<std::string> volumes() const;

 private:
  std::string home_;
  std::string mountsFile_;
};

}  // namespace mixotron
