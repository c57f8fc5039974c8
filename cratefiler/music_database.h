#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mixotron::cratefiler {

// The database maker's copy of the music database: every entry "<disc>=<path>" of
// the file, kept in ascending order under compareIgnoringCase with no two entries
// equal ignoring case. The main window owns it and uses it from its own thread.
class MusicDatabase {
 public:
  enum class AddResult {
    added,
    duplicate,   // an entry equal ignoring case is present and keeps its letter case
    unstorable,  // holds CR, LF or NUL, which would break the file into other lines
  };

  // Works out the file's path (the current directory + "/mp3DataBase.txt") on the
  // first call and keeps it for the object's lifetime, then loads the file: no file
  // gives an empty database. A file that exists but cannot be read gives false, an
  // empty database and a readable reason in `error`; the caller shows it and stops.
  bool open(std::string* error = nullptr);

  const std::filesystem::path& path() const { return path_; }

  std::size_t count() const { return blockStarts_.back(); }

  // The entry at `index`, counted from 0 in order; an empty text past the end.
  const std::string& entry(std::size_t index) const;

  // Inserts `entry` at its place in the order.
  AddResult add(std::string entry);

  // Removes the entry at `index`; those after it move up. False past the end.
  bool deleteAt(std::size_t index);

  // Writes every entry followed by CR LF, replacing the file in one step: a save
  // that fails leaves the old file as it was, returns false with the reason in
  // `error`, and the entries stay in memory for the next save.
  bool save(std::string* error = nullptr) const;

 private:
  // The entries are held in consecutive sorted blocks of at most a thousand or so,
  // so that adding or deleting one in a database of a million moves a block's worth
  // of entries rather than half the database: a scan adds its files one by one.
  using Block = std::vector<std::string>;
  struct Position {
    std::size_t block;
    std::size_t offset;
  };

  void load(std::string_view text);
  Position locate(std::size_t index) const;
  std::size_t blockFor(const std::string& entry) const;
  void splitIfFull(std::size_t block);
  void updateBlockStarts(std::size_t fromBlock);

  std::filesystem::path path_;
  std::vector<Block> blocks_;
  // The index of each block's first entry, and last the number of entries.
  std::vector<std::size_t> blockStarts_{0};
};

}  // namespace mixotron::cratefiler
