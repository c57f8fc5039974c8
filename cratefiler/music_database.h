#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cratefiler/entry_order.h"
#include "cratefiler/text_arena.h"

namespace mixotron::cratefiler {

// The database maker's copy of the music database: every entry "<disc>=<path>" of
// the file, kept in ascending order under compareIgnoringCase with no two entries
// equal ignoring case. The main window owns it and uses it from its own thread.
//
// The entries' text lives in one arena: the file as it was read, plus the entries
// added since. A deleted entry's bytes stay there until the database is opened
// again, which costs little next to a scan's worth of entries.
class MusicDatabase {
 public:
  enum class AddResult {
    added,
    duplicate,   // an entry equal ignoring case is present and keeps its letter case
    unstorable,  // holds CR, LF or NUL, which would break the file into other lines
  };

  MusicDatabase() = default;
  MusicDatabase(MusicDatabase&&) = default;
  MusicDatabase& operator=(MusicDatabase&&) = default;

  // Works out the file's path (the current directory + "/mp3DataBase.txt") on the
  // first call and keeps it for the object's lifetime, then loads the file: no file
  // gives an empty database. A file that exists but cannot be read gives false, an
  // empty database and a readable reason in `error`; the caller shows it and stops.
  bool open(std::string* error = nullptr);

  const std::filesystem::path& path() const { return path_; }

  std::size_t count() const { return entries_.size(); }

  // The entry at `index`, counted from 0 in order; an empty text past the end. The
  // view stays valid until the database is opened again or destroyed.
  std::string_view entry(std::size_t index) const;

  // Inserts `entry` at its place in the order.
  AddResult add(std::string_view entry);

  // Adds many entries (a scan's, in the order they were found): the same database
  // as adding them one by one, with one move of the entries present rather than
  // one per entry added. Unstorable entries are passed over. Returns how many
  // were added.
  std::size_t addAll(EntryViews entries);

  // Removes the entry at `index`; those after it move up. False past the end.
  bool deleteAt(std::size_t index);

  // Removes `count` entries from `first` on (fewer when the database ends first).
  // Returns how many went.
  std::size_t deleteRange(std::size_t first, std::size_t count);

  // Writes every entry followed by CR LF, replacing the file in one step: a save
  // that fails leaves the old file as it was, returns false with the reason in
  // `error`, and the entries stay in memory for the next save. A file kept as a
  // symbolic link is written through the link, which stays.
  bool save(std::string* error = nullptr) const;

 private:
  void load(LargeVector<char> text);

  std::filesystem::path path_;
  TextArena text_;
  // In order, as views of `text_`. One array: a lookup by position is direct, and
  // adding or deleting one entry moves at most a few megabytes of views.
  EntryViews entries_;
};

}  // namespace mixotron::cratefiler
