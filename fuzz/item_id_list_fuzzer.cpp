// The item-ID list of "Initial folder" on any bytes: the settings file holds it in
// the shell's binary form, and anybody may have edited the file. Every reader of a
// list must measure, split and name it without trusting a single count.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/item_id_list.h"
#include "platform/shell_namespace.h"

namespace {

using mixotron::ItemIdList;
using mixotron::ShellNamespace;
using mixotron::fuzz::require;

// A home with a few folders, files and a link, and a mount table with volumes,
// escapes and lines the reader must pass over.
const ShellNamespace& shell() {
  static const ShellNamespace* const made = [] {
    namespace fs = std::filesystem;
    const fs::path scratch = mixotron::fuzz::scratchFolder();
    const fs::path home = scratch / "home";
    fs::create_directories(home / "Music" / "Albums");
    fs::create_directories(home / ".hidden");
    mixotron::fuzz::writeFile(home / "Music" / "a - b.mp3", "");
    fs::create_symlink(home / "Music", home / "Link");
    const fs::path mounts = scratch / "mounts";
    mixotron::fuzz::writeFile(mounts,
                              "/dev/sda1 / ext4 rw 0 0\n"
                              "/dev/sdb1 /media/dj/USB\\040STICK vfat rw 0 0\n"
                              "/dev/sdc1 /mnt/disk ext4 rw 0 0\n"
                              "/dev/sdd1 " + home.string() + " ext4 rw 0 0\n"
                              "broken\n\n");
    return new ShellNamespace(home.string(), mounts.string());
  }();
  return *made;
}

bool wellFormedCopy(const ItemIdList& copy) {
  return copy.size() >= 2 && copy[copy.size() - 2] == 0 && copy.back() == 0 &&
         mixotron::pidlComponents(copy).has_value();
}

void checkMeasures(const ItemIdList& list) {
  const size_t size = mixotron::pidlSize(&list);
  require(size <= list.size(), "a list measured past its end");
  const ItemIdList copy = mixotron::pidlCopy(&list);
  require(copy.size() == size + 2 && wellFormedCopy(copy), "a copy is not a list");
  const ItemIdList twice = mixotron::pidlConcat(&list, &list);
  require(twice.size() == 2 * size + 2 && wellFormedCopy(twice), "a concatenation is not a list");

  const mixotron::PidlParts parts = mixotron::pidlSplit(&list);
  require(wellFormedCopy(parts.parent) && wellFormedCopy(parts.last), "a split gave no lists");
  require(mixotron::pidlSize(&parts.parent) + mixotron::pidlSize(&parts.last) == size,
          "a split lost or gained bytes");

  if (auto components = mixotron::pidlComponents(list)) {
    require(size + 2 == list.size(), "a well-formed list has bytes past its items");
    ItemIdList rebuilt = ShellNamespace::desktop();
    for (const std::string& component : *components) {
      std::optional<ItemIdList> item = mixotron::pidlFromComponent(component);
      require(item.has_value(), "a component cannot be an item again");
      rebuilt = mixotron::pidlConcat(&rebuilt, &*item);
    }
    require(rebuilt == list, "the components do not make up the list");
  }
}

// What the folder tree asks of a stored root: its path, its attributes and its
// name, as a whole and as an item inside its parent; and the listings the browser
// makes of it.
void askTheShell(const ItemIdList& list) {
  const ShellNamespace& namespace_ = shell();
  const std::optional<std::string> path = namespace_.pathOf(list);
  if (path) {
    require(!path->empty() && path->front() == '/', "a path that is not absolute");
    std::optional<ItemIdList> again = namespace_.listOf(*path);
    require(again.has_value() && namespace_.pathOf(*again) == path,
            "a path does not name its list again");
  }
  const mixotron::PidlParts parts = mixotron::pidlSplit(&list);
  const ItemIdList desktop = ShellNamespace::desktop();
  for (const auto& [parent, relative] : {std::pair(&parts.parent, &parts.last),
                                         std::pair(&desktop, &list), std::pair(&list, &desktop)}) {
    namespace_.attributesOf(*parent, *relative);
    require(!namespace_.displayName(*parent, *relative).empty(), "an empty display name");
  }
  // Listing reads the folder, which may be any folder on this machine: only those
  // inside the scratch folder, and the desktop, are listed.
  const bool inScratch =
      path && path->rfind(mixotron::fuzz::scratchFolder().string(), 0) == 0;
  if (inScratch || (!path && mixotron::pidlComponents(list))) {
    namespace_.folders(list);
    namespace_.nonFolders(list);
  }
}

// The scratch folder's name changes from run to run, so an input cannot hold the
// home folder's path: a first item of just "~" stands for it, and the lists below
// the home (the usual stored root) are reached too.
ItemIdList withHomeExpanded(const ItemIdList& list) {
  static const ItemIdList kTilde = *mixotron::pidlFromComponent("~");
  if (list.size() < kTilde.size() - 2 ||
      !std::equal(kTilde.begin(), kTilde.end() - 2, list.begin())) {
    return list;
  }
  ItemIdList expanded = *mixotron::pidlFromComponent(shell().homeFolder());
  expanded.erase(expanded.end() - 2, expanded.end());
  expanded.insert(expanded.end(), list.begin() + static_cast<std::ptrdiff_t>(kTilde.size() - 2),
                  list.end());
  return expanded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ItemIdList list(data, data + size);
  checkMeasures(list);
  askTheShell(withHomeExpanded(list));
  return 0;
}
