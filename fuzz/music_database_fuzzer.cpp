// The database maker's loader of "mp3DataBase.txt" on any bytes: the file is shared
// with the mixer, edited by hand and copied between machines. What it loads, and
// what the scan and the delete form then do to it, is checked against a plain
// sorted list built one line at a time.

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/music_database_line.h"
#include "common/text_compare.h"
#include "cratefiler/music_database.h"
#include "fuzz/fuzz_support.h"

namespace {

using mixotron::cratefiler::MusicDatabase;
using mixotron::fuzz::require;

bool sortsBefore(const std::string& a, const std::string& b) {
  return mixotron::compareIgnoringCase(a, b) < 0;
}

struct SortsBefore {
  bool operator()(const std::string& a, const std::string& b) const { return sortsBefore(a, b); }
};

// The database as its header defines it: sorted, and of entries equal ignoring case
// the first one added stays.
class PlainDatabase {
 public:
  bool add(std::string entry) { return entries_.insert(std::move(entry)).second; }
  void deleteAt(size_t index) { entries_.erase(std::next(entries_.begin(), static_cast<long>(index))); }
  const std::set<std::string, SortsBefore>& entries() const { return entries_; }

 private:
  std::set<std::string, SortsBefore> entries_;
};

// The file's lines: a zero byte ends the text, CR, LF and CR LF end a line, empty
// lines count, and text after the last line end is a line too.
std::vector<std::string> linesOf(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

// A quarter of the inputs get a thousand more lines after them, in no order, so
// that the loaded database spans several blocks.
std::string fileText(std::string_view input) {
  std::string text(input);
  if (input.size() % 4 != 1) return text;
  for (size_t i = 0; i < 1100; ++i) {
    text += "CD " + std::to_string(i * 7919 % 1100) + "=/music/track.mp3\r\n";
  }
  return text;
}

void requireSame(const MusicDatabase& database, const PlainDatabase& plain) {
  require(database.count() == plain.entries().size(), "the database holds another count");
  size_t index = 0;
  for (const std::string& entry : plain.entries()) {
    require(database.entry(index++) == entry, "the database holds other entries");
  }
  require(database.entry(database.count()).empty(), "an entry past the end");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The database is always "mp3DataBase.txt" of the current directory.
  if (::chdir(mixotron::fuzz::scratchFolder().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = mixotron::fuzz::asText(data, size);
  const std::string text = fileText(input);
  mixotron::fuzz::writeFile(std::string(mixotron::kMusicDatabaseFileName), text);

  MusicDatabase database;
  std::string error;
  require(database.open(&error), "a readable database file was refused");
  PlainDatabase plain;
  for (std::string& line : linesOf(text)) plain.add(std::move(line));
  requireSame(database, plain);

  // The scan adds entries, some already there in another case, and the delete form
  // removes some; the input's bytes choose which.
  const std::vector<std::string> lines = linesOf(input);
  for (size_t step = 0; step < 24 && step < size; ++step) {
    const auto byte = static_cast<unsigned char>(input[step]);
    if (byte % 3 == 0 && database.count() > 0) {
      const size_t index = byte * 4099u % database.count();
      require(database.deleteAt(index), "a delete inside the database failed");
      plain.deleteAt(index);
    } else {
      std::string entry = lines.empty() ? std::string("x") : lines[byte % lines.size()];
      if (byte % 3 == 1) entry += char('A' + byte % 26);
      const auto result = database.add(entry);
      require(result != MusicDatabase::AddResult::unstorable, "a line of the file is unstorable");
      require((result == MusicDatabase::AddResult::added) == plain.add(entry),
              "an add was taken or refused wrongly");
    }
  }
  require(!database.deleteAt(database.count()), "a delete past the end succeeded");
  require(database.add("cd=a\r\nb") == MusicDatabase::AddResult::unstorable,
          "an entry with a line break was taken");
  requireSame(database, plain);
  return 0;
}
