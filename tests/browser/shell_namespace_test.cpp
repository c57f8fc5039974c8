/*
 * Tests ShellNamespace, which lays a desktop-rooted tree of item lists over the file system. An
 * item list is a run of length-prefixed names ended by a zero count. The desktop holds the home
 * folder, the root "/" and the volume mount points read from a mounts file. listOf and pathOf
 * convert between absolute paths and lists. folders and nonFolders enumerate children, and
 * attributesOf and displayName describe an item seen from its parent. Each fixture builds its own
 * home folder and mounts path under tempDir, and ShellTreeTest adds a small tree with hidden
 * entries and symbolic links.
 */
#include "platform/shell_namespace.h"

#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mixotron {
namespace {

namespace fs = std::filesystem;

// Builds a one-item list from a name. The optional is dereferenced unchecked, so only names
// pidlFromComponent accepts may be passed.
ItemIdList itemOf(std::string_view name) { return *pidlFromComponent(name); }

// A list of items taken as they are, unchecked: what a hand-edited setting may hold.
ItemIdList rawList(std::initializer_list<std::string_view> names) {
  ItemIdList list;
  for (std::string_view name : names) {
    // Each count is little-endian and includes its own two bytes. For example, "dj" gives count 4,
    // stored as 4, 0, 'd', 'j'.
    size_t count = name.size() + 2;
    list.push_back(static_cast<uint8_t>(count & 0xFF));
    list.push_back(static_cast<uint8_t>(count >> 8));
    list.insert(list.end(), name.begin(), name.end());
  }
  // A zero count ends the list. The "no final zero" case leaves this terminator out on purpose.
  list.push_back(0);
  list.push_back(0);
  return list;
}

std::vector<std::string> componentsOf(const std::optional<ItemIdList>& list) {
  if (!list) return {"<none>"};
  return pidlComponents(*list).value_or(std::vector<std::string>{"<damaged>"});
}

class ShellNamespaceTest : public testing::IsolatedTest {
 protected:
  // The home folder exists, but the mounts file is only a path until a test writes it.
  // NoMountsFileMeansNoVolumes depends on that.
  void SetUp() override {
    IsolatedTest::SetUp();
    home_ = (tempDir() / "home").string();
    fs::create_directories(home_);
    mounts_ = (tempDir() / "mounts").string();
  }

  ShellNamespace shell() const { return ShellNamespace(home_, mounts_); }
  void writeMounts(const std::string& text) const { writeBytes(mounts_, text); }

  std::string home_;
  std::string mounts_;
};

// Octal escapes are decoded: \040 is a space, \011 a tab, \134 a backslash. Only mount points
// strictly below /media, /run/media or /mnt are kept, in file order. Duplicates, the home folder,
// paths with dots or an escaped zero, and lines with too few fields are dropped.
TEST_F(ShellNamespaceTest, VolumesAreTheMountPointsBelowTheVolumeFolders) {
  writeMounts(
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/dj/USB\\040STICK vfat rw 0 0\n"
      "/dev/sdc1 /run/media/dj/Disk\\0112 ext4 rw 0 0\n"
      "/dev/sdd1 /mnt/backup ext4 rw 0 0\n"
      "/dev/sdd1 /mnt/backup ext4 rw 0 0\n"         // mounted twice: listed once
      "/dev/sde1 /mnt ext4 rw 0 0\n"                // the folder itself: reached through "/"
      "tmpfs /media tmpfs rw 0 0\n"
      "/dev/sdf1 /srv/music ext4 rw 0 0\n"          // not a volume folder
      "/dev/sdg1 /mediax/music ext4 rw 0 0\n"       // only looks like one
      "/dev/sdh1 /mnt/dj-home ext4 rw 0 0\n"        // the home folder itself
      "/dev/sdi1 /media/a/back\\134slash ext4 rw 0 0\n"
      "/dev/sdj1 /media/../etc ext4 rw 0 0\n"       // dots: not a mount point we trust
      "/dev/sdk1 /media/evil\\000x ext4 rw 0 0\n"   // an escaped zero byte
      "/dev/sdl1 /media/odd\\04 ext4 rw 0 0\n"      // a short escape stays as written
      "nonsense\n"
      "\n"
      "\t/dev/sdm1\t/media/tabbed\text4 rw 0 0");
  // The trailing slash on this home still matches the mount point /mnt/dj-home, which is therefore
  // left out.
  ShellNamespace namespaceWithVolumeHome("/mnt/dj-home/", mounts_);
  EXPECT_EQ(namespaceWithVolumeHome.volumes(),
            (std::vector<std::string>{"/media/dj/USB STICK", "/run/media/dj/Disk\t2",
                                      "/mnt/backup", "/media/a/back\\slash",
                                      "/media/odd\\04", "/media/tabbed"}));
}

TEST_F(ShellNamespaceTest, NoMountsFileMeansNoVolumes) {
  EXPECT_TRUE(shell().volumes().empty());
  // A mounts path that does not exist gives an empty list rather than a failure.
  EXPECT_EQ(ShellNamespace(home_, (tempDir() / "none").string()).volumes().size(), 0u);
}

TEST_F(ShellNamespaceTest, TheDesktopHoldsHomeRootAndVolumesInThatOrder) {
  writeMounts("/dev/sdb1 /media/dj/USB\\040STICK vfat rw 0 0\n");
  ShellNamespace ns = shell();
  const ItemIdList desktop = ShellNamespace::desktop();
  // The desktop is the empty list: just the terminator, with a size of 0.
  EXPECT_EQ(pidlSize(&desktop), 0u);
  // Each desktop child is a single item holding a whole absolute path, not one item per component.
  EXPECT_EQ(ns.folders(desktop), (std::vector<ItemIdList>{
                                     itemOf(home_), itemOf("/"), itemOf("/media/dj/USB STICK")}));
  EXPECT_TRUE(ns.nonFolders(desktop).empty());

  EXPECT_EQ(ns.displayName(desktop, desktop), "Desktop");
  EXPECT_EQ(ns.displayName(desktop, itemOf(home_)), "Home");
  EXPECT_EQ(ns.displayName(desktop, itemOf("/")), "File System");
  EXPECT_EQ(ns.displayName(desktop, itemOf("/media/dj/USB STICK")), "USB STICK");

  // The desktop is marked as an ancestor of file-system items without being on the file system
  // itself. The root item is the reverse.
  ShellItemAttributes desktopItself = ns.attributesOf(desktop, desktop);
  EXPECT_TRUE(desktopItself.fileSystemAncestor);
  EXPECT_FALSE(desktopItself.fileSystem);
  EXPECT_TRUE(desktopItself.hasSubfolder);

  ShellItemAttributes root = ns.attributesOf(desktop, itemOf("/"));
  EXPECT_TRUE(root.fileSystem);
  EXPECT_TRUE(root.hasSubfolder);
  EXPECT_FALSE(root.fileSystemAncestor);
}

// A home of "/" or "" merges into the root entry instead of appearing next to it.
TEST_F(ShellNamespaceTest, ARootHomeIsNotListedTwice) {
  EXPECT_EQ(ShellNamespace("/", mounts_).folders(ShellNamespace::desktop()),
            std::vector<ItemIdList>{itemOf("/")});
  EXPECT_EQ(ShellNamespace("", mounts_).folders(ShellNamespace::desktop()),
            std::vector<ItemIdList>{itemOf("/")});
}

TEST_F(ShellNamespaceTest, ForThisUserTakesTheHomeVariable) {
  // The fixture points HOME at tempDir(), so that is the folder expected here.
  EXPECT_EQ(ShellNamespace::forThisUser().homeFolder(), tempDir().string());
}

// A list starts with the longest matching desktop child (home, a volume, or "/"), then one item
// per remaining component. So the nested mount /media/dj/USB/inner wins over /media/dj/USB.
// Repeated slashes, "." and ".." are folded away, so "/.." stays "/".
TEST_F(ShellNamespaceTest, PathsAndListsRoundTrip) {
  writeMounts(
      "/dev/sdb1 /media/dj/USB vfat rw 0 0\n"
      "/dev/sdc1 /media/dj/USB/inner vfat rw 0 0\n");
  ShellNamespace ns = shell();
  // A sibling of the home folder whose name starts like it is not in it.
  const std::string homework = home_ + "work/x";
  std::vector<std::string> homeworkItems{"/"};
  // relative_path drops the leading root, leaving one element per directory name.
  for (const auto& part : fs::path(homework).relative_path()) {
    homeworkItems.push_back(part.string());
  }

  struct Case {
    std::string path;
    std::vector<std::string> items;
    std::string pathBack;
  };
  const Case cases[] = {
      {home_, {home_}, home_},
      {home_ + "/Music/House", {home_, "Music", "House"}, home_ + "/Music/House"},
      {homework, homeworkItems, homework},
      {"/", {"/"}, "/"},
      {"/usr/share", {"/", "usr", "share"}, "/usr/share"},
      {"/media/dj/USB/Sets", {"/media/dj/USB", "Sets"}, "/media/dj/USB/Sets"},
      {"/media/dj/USB/inner/a b", {"/media/dj/USB/inner", "a b"}, "/media/dj/USB/inner/a b"},
      {"/media/dj/USBX", {"/", "media", "dj", "USBX"}, "/media/dj/USBX"},
      {"//a/./b/../c/", {"/", "a", "c"}, "/a/c"},
      {"/..", {"/"}, "/"},
  };
  for (const Case& c : cases) {
    std::optional<ItemIdList> list = ns.listOf(c.path);
    EXPECT_EQ(componentsOf(list), c.items) << c.path;
    if (list) {
      EXPECT_EQ(ns.pathOf(*list), c.pathBack) << c.path;
    }
  }
  // Empty, relative, and zero-byte paths name nothing on disk, so no list is produced.
  EXPECT_FALSE(ns.listOf("").has_value());
  EXPECT_FALSE(ns.listOf("Music/House").has_value());
  EXPECT_FALSE(ns.listOf(std::string("/a\0b", 4)).has_value());
}

TEST_F(ShellNamespaceTest, DamagedOrStrangeListsNameNoPath) {
  ShellNamespace ns = shell();
  struct Case {
    const char* why;
    ItemIdList list;
  };
  // Covers malformed byte layouts and lists whose items would escape or change the named path:
  // dots, slashes inside a name, and zero bytes.
  const Case cases[] = {
      {"the desktop", ShellNamespace::desktop()},
      {"no final zero", ItemIdList{3, 0, '/'}},
      {"count running past the end", ItemIdList{9, 0, '/', 0, 0}},
      {"relative first item", rawList({"home", "dj"})},
      {"dots inside the first item", rawList({"/home/../etc"})},
      {"zero byte in the first item", rawList({std::string_view("/ho\0me", 6)})},
      {"a dot", rawList({"/", "."})},
      {"two dots", rawList({"/", "home", ".."})},
      {"a slash inside a name", rawList({"/", "a/b"})},
      {"a zero byte inside a name", rawList({"/", std::string_view("a\0b", 3)})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ns.pathOf(c.list).has_value()) << c.why;
    ShellItemAttributes attributes = ns.attributesOf(ShellNamespace::desktop(), c.list);
    // The desktop is valid but has no path, so only pathOf is checked for it.
    if (c.list != ShellNamespace::desktop()) {
      EXPECT_FALSE(attributes.fileSystem || attributes.fileSystemAncestor ||
                   attributes.hasSubfolder)
          << c.why;
      EXPECT_EQ(ns.displayName(ShellNamespace::desktop(), c.list), "?") << c.why;
      EXPECT_TRUE(ns.folders(c.list).empty()) << c.why;
      EXPECT_TRUE(ns.nonFolders(c.list).empty()) << c.why;
    }
  }
}

// home/
//   Music/        Sets/, House/ (files, a hidden folder, a link to a folder), tune.mp3
//   LinkToMusic -> Music
//   .Hidden/
//   notes.txt
class ShellTreeTest : public ShellNamespaceTest {
 protected:
  // Folder symbolic links and dot-named entries are mixed into real folders, so the tests can tell
  // which kinds count as folders.
  void SetUp() override {
    ShellNamespaceTest::SetUp();
    const fs::path home = home_;
    fs::create_directories(home / "Music" / "Sets");
    fs::create_directories(home / "Music" / "House" / ".cache");
    fs::create_directory_symlink(home / "Music" / "Sets", home / "Music" / "House" / "SetsLink");
    writeBytes(home / "Music" / "House" / "a.mp3", "a");
    writeBytes(home / "Music" / "tune.mp3", "tune");
    writeBytes(home / "Music" / ".secret.mp3", "x");
    fs::create_directory_symlink(home / "Music", home / "LinkToMusic");
    fs::create_directories(home / ".Hidden");
    writeBytes(home / "notes.txt", "n");
  }

  // Dereferences unchecked, so it is only for absolute paths that listOf accepts.
  ItemIdList listOf(const fs::path& path) const { return *shell().listOf(path.string()); }
  ShellItemAttributes attributesOfPath(const fs::path& path) const {
    ItemIdList list = listOf(path);
    // attributesOf takes the parent list and the last item separately, as a view walking the tree
    // would pass them.
    PidlParts parts = pidlSplit(&list);
    return shell().attributesOf(parts.parent, parts.last);
  }

  static std::vector<std::string> sortedNames(const std::vector<ItemIdList>& items) {
    std::vector<std::string> names;
    // Each child is a single-item list, so its first component is its name. Sorting removes any
    // dependence on directory order.
    for (const ItemIdList& item : items) names.push_back(pidlComponents(item)->at(0));
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Hidden folders and links to folders are left out. House holds only .cache and SetsLink, so it
// has no folders. A missing folder gives an empty list.
TEST_F(ShellTreeTest, OnlyRealVisibleFoldersAreFolders) {
  ShellNamespace ns = shell();
  EXPECT_EQ(sortedNames(ns.folders(listOf(home_))), std::vector<std::string>{"Music"});
  EXPECT_EQ(sortedNames(ns.folders(listOf(fs::path(home_) / "Music"))),
            (std::vector<std::string>{"House", "Sets"}));
  EXPECT_TRUE(ns.folders(listOf(fs::path(home_) / "Music" / "House")).empty());
  EXPECT_TRUE(ns.folders(listOf(fs::path(home_) / "Gone")).empty());
}

TEST_F(ShellTreeTest, AttributesFollowWhatIsOnDisk) {
  const fs::path home = home_;
  struct Case {
    fs::path path;
    bool fileSystem;
    bool hasSubfolder;
  };
  // fileSystem holds only for real directories, and hasSubfolder counts only visible real
  // subfolders.
  const Case cases[] = {
      {home, true, true},
      {home / "Music", true, true},
      {home / "Music" / "House", true, false},  // a hidden folder and a link do not count
      {home / "Music" / "Sets", true, false},
      {home / "LinkToMusic", false, false},
      {home / "notes.txt", false, false},
      {home / "Gone", false, false},
  };
  for (const Case& c : cases) {
    ShellItemAttributes attributes = attributesOfPath(c.path);
    EXPECT_EQ(attributes.fileSystem, c.fileSystem) << c.path;
    EXPECT_EQ(attributes.hasSubfolder, c.hasSubfolder) << c.path;
    EXPECT_FALSE(attributes.fileSystemAncestor) << c.path;
  }
}

// Unlike links found inside a folder, a home that is itself a link is followed to its target.
TEST_F(ShellTreeTest, AHomeThatIsALinkIsFollowed) {
  fs::create_directory_symlink(home_, tempDir() / "homelink");
  ShellNamespace ns((tempDir() / "homelink").string(), mounts_);
  ShellItemAttributes attributes =
      ns.attributesOf(ShellNamespace::desktop(), itemOf((tempDir() / "homelink").string()));
  EXPECT_TRUE(attributes.fileSystem);
  EXPECT_TRUE(attributes.hasSubfolder);
}

TEST_F(ShellTreeTest, ASavedRootWhoseFolderIsGoneHasNoAttributes) {
  writeMounts("/dev/sdb1 /media/dj/USB vfat rw 0 0\n");
  const fs::path old = fs::path(home_) / "Music" / "Old";
  fs::create_directories(old);
  ItemIdList saved = listOf(old);
  EXPECT_TRUE(attributesOfPath(old).fileSystem);

  // Old is empty, so fs::remove deletes it, leaving the saved list pointing at nothing.
  fs::remove(old);
  PidlParts parts = pidlSplit(&saved);
  ShellItemAttributes gone = shell().attributesOf(parts.parent, parts.last);
  EXPECT_FALSE(gone.fileSystem || gone.fileSystemAncestor || gone.hasSubfolder);

  // A root on a drive that is no longer there.
  ItemIdList drive = itemOf("/media/dj/USB");
  ItemIdList sets = itemOf("Sets");
  ItemIdList onDrive = pidlConcat(&drive, &sets);
  PidlParts driveParts = pidlSplit(&onDrive);
  ShellItemAttributes driveGone = shell().attributesOf(driveParts.parent, driveParts.last);
  EXPECT_FALSE(driveGone.fileSystem || driveGone.fileSystemAncestor || driveGone.hasSubfolder);
}

// nonFolders returns regular files and every symbolic link, including links to folders and
// dangling ones. Dot-named entries such as .secret.mp3 are excluded.
TEST_F(ShellTreeTest, NonFoldersAreFilesAndLinksThatAreNotHidden) {
  const fs::path music = fs::path(home_) / "Music";
  fs::create_symlink(music / "tune.mp3", music / "Tune Link.mp3");
  fs::create_directory_symlink(music / "Sets", music / "SetsLink");
  fs::create_symlink(music / "nowhere.mp3", music / "Dangling.mp3");

  std::vector<ShellFileChild> children = shell().nonFolders(listOf(music));
  // Sorting is byte-wise on displayName, so "Tune Link.mp3" sorts before "tune.mp3".
  std::sort(children.begin(), children.end(),
            [](const ShellFileChild& a, const ShellFileChild& b) {
              return a.displayName < b.displayName;
            });
  struct Expected {
    const char* name;
    bool link;
  };
  const Expected expected[] = {
      {"Dangling.mp3", true}, {"SetsLink", true}, {"Tune Link.mp3", true}, {"tune.mp3", false}};
  ASSERT_EQ(children.size(), std::size(expected));
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(children[i].displayName, expected[i].name);
    EXPECT_EQ(children[i].symbolicLink, expected[i].link) << expected[i].name;
    // path is the full path on disk, while relative is the one-item list that displayName accepts
    // under the folder's list.
    EXPECT_EQ(children[i].path, (music / expected[i].name).string());
    EXPECT_EQ(children[i].relative, itemOf(expected[i].name));
    EXPECT_EQ(shell().displayName(listOf(music), children[i].relative), expected[i].name);
  }
}

}  // namespace
}  // namespace mixotron
