#include "cratefiler/music_database.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/music_database_line.h"
#include "common/text_compare.h"
#include "cratefiler/entry_order.h"
#include "platform/atomic_file.h"

namespace mixotron::cratefiler {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool sortsBefore(std::string_view a, std::string_view b) { return compareIgnoringCase(a, b) < 0; }

bool isStorable(std::string_view entry) {
  return !holdsLineBreak(entry);
}

// The next CR or LF at or after `from`, found with memchr for each byte and
// remembered, so that a file with only one kind of line end is not searched again
// for the other at every line.
class LineBreakFinder {
 public:
  explicit LineBreakFinder(std::string_view text)
      : text_(text), nextCr_(find('\r', 0)), nextLf_(find('\n', 0)) {}

  std::size_t next(std::size_t from) {
    if (nextCr_ < from) nextCr_ = find('\r', from);
    if (nextLf_ < from) nextLf_ = find('\n', from);
    return std::min(nextCr_, nextLf_);
  }

 private:
  std::size_t find(char byte, std::size_t from) const {
    const void* found = std::memchr(text_.data() + from, byte, text_.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data())
                 : text_.size();
  }

  std::string_view text_;
  std::size_t nextCr_;
  std::size_t nextLf_;
};

// The LF bytes of `text`, or its CR bytes when it has none: the number of lines
// but for a last one without a line end, so that the array of lines is sized once.
std::size_t lineBreakCount(std::string_view text) {
  for (const char byte : {'\n', '\r'}) {
    std::size_t count = 0;
    for (const char* at = text.data(), *end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at))));
         ++at) {
      ++count;
    }
    if (count > 0) return count;
  }
  return 0;
}

// A line ends at CR, at LF or at CR LF; a NUL byte ends the text; text after the
// last break is the last line. Empty lines are kept: the file is read as it is.
EntryViews splitIntoLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  EntryViews lines;
  if (text.empty()) return lines;
  lines.reserve(lineBreakCount(text) + 1);
  LineBreakFinder breaks(text);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = breaks.next(start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
      ++start;
    }
  }
  return lines;
}

// Every entry followed by CR LF, the last one too; no header, no byte-order mark.
LargeVector<char> fileBytes(const EntryViews& entries) {
  std::size_t size = 0;
  for (std::string_view entry : entries) size += entry.size() + kLineEnd.size();
  LargeVector<char> bytes;
  bytes.resize(size);
  char* out = bytes.data();
  for (std::string_view entry : entries) {
    if (!entry.empty()) std::memcpy(out, entry.data(), entry.size());
    out += entry.size();
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    out += kLineEnd.size();
  }
  return bytes;
}

// Where `entry` belongs in `entries`: the first entry that does not sort before it.
EntryViews::const_iterator placeOf(const EntryViews& entries, std::string_view entry) {
  return std::lower_bound(entries.begin(), entries.end(), entry, sortsBefore);
}

}  // namespace

bool MusicDatabase::open(std::string* error) {
  if (path_.empty()) {
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::current_path(failure);
    if (failure) {
      if (error) *error = "Cannot determine the current folder: " + failure.message();
      return false;
    }
    path_ = folder / kMusicDatabaseFileName;
  }
  entries_ = EntryViews();
  text_.clear();

  std::error_code ignored;
  // A link that leads nowhere counts as no file: the first save creates the file
  // it names.
  if (std::filesystem::status(path_, ignored).type() == std::filesystem::file_type::not_found) {
    return true;
  }
  LargeVector<char> text;
  if (!readLargeFile(path_, text, error)) return false;
  load(std::move(text));
  return true;
}

// Read in one piece and cut into views of it: no allocation per line. A file this
// program wrote is in order, which one pass confirms; any other is sorted.
void MusicDatabase::load(LargeVector<char> text) {
  entries_ = splitIntoLines(text_.adopt(std::move(text)));
  if (!isStrictlyAscending(entries_)) sortDroppingDuplicates(entries_);
}

std::string_view MusicDatabase::entry(std::size_t index) const {
  return index < entries_.size() ? entries_[index] : std::string_view();
}

MusicDatabase::AddResult MusicDatabase::add(std::string_view entry) {
  if (!isStorable(entry)) return AddResult::unstorable;
  const auto place = placeOf(entries_, entry);
  if (place != entries_.end() && compareIgnoringCase(*place, entry) == 0) {
    return AddResult::duplicate;
  }
  entries_.insert(place, text_.keep(entry));
  return AddResult::added;
}

// The new entries are sorted, each one's place among the present entries found by
// a binary search, and the two lists merged in one pass that copies the present
// entries in runs between those places. Of two equal entries the present one stays.
std::size_t MusicDatabase::addAll(EntryViews entries) {
  std::erase_if(entries, [](std::string_view entry) { return !isStorable(entry); });
  sortDroppingDuplicates(entries);
  EntryViews merged;
  merged.reserve(entries_.size() + entries.size());
  std::size_t added = 0;
  auto present = entries_.cbegin();
  for (std::string_view entry : entries) {
    const auto place = std::lower_bound(present, entries_.cend(), entry, sortsBefore);
    merged.insert(merged.end(), present, place);
    present = place;
    if (present != entries_.cend() && compareIgnoringCase(*present, entry) == 0) continue;
    merged.push_back(text_.keep(entry));
    ++added;
  }
  merged.insert(merged.end(), present, entries_.cend());
  entries_ = std::move(merged);
  return added;
}

bool MusicDatabase::deleteAt(std::size_t index) { return deleteRange(index, 1) == 1; }

std::size_t MusicDatabase::deleteRange(std::size_t first, std::size_t count) {
  if (first >= entries_.size()) return 0;
  count = std::min(count, entries_.size() - first);
  const auto from = entries_.begin() + static_cast<std::ptrdiff_t>(first);
  entries_.erase(from, from + static_cast<std::ptrdiff_t>(count));
  return count;
}

bool MusicDatabase::save(std::string* error) const {
  if (path_.empty()) {
    if (error) *error = "The music database was saved before it was opened";
    return false;
  }
  const LargeVector<char> bytes = fileBytes(entries_);
  return platform::writeFileAtomically(platform::writeTargetOf(path_),
                                       std::string_view(bytes.data(), bytes.size()), error);
}

}  // namespace mixotron::cratefiler
