#include "cratefiler/music_database.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "common/music_database_line.h"
#include "common/text_compare.h"
#include "platform/atomic_file.h"

namespace mixotron::cratefiler {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLineBreakBytes("\r\n\0", 3);

// Blocks are split when they grow past the larger size; a loaded file is cut into
// blocks of the smaller one, leaving room for additions.
constexpr std::size_t kMaxBlockSize = 1024;
constexpr std::size_t kLoadedBlockSize = 512;

bool sortsBefore(const std::string& a, const std::string& b) {
  return compareIgnoringCase(a, b) < 0;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return compareIgnoringCase(a, b) == 0;
}

size_t endOfLine(std::string_view text, size_t start) {
  while (start < text.size() && text[start] != '\r' && text[start] != '\n') ++start;
  return start;
}

// A line ends at CR, at LF or at CR LF; a NUL byte ends the text; text after the
// last break is the last line. Empty lines are kept: the file is read as it is.
std::vector<std::string> splitIntoLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = endOfLine(text, start);
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
      ++start;
    }
  }
  return lines;
}

bool isStrictlyAscending(const std::vector<std::string>& lines) {
  return std::adjacent_find(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
           return !sortsBefore(a, b);
         }) == lines.end();
}

// Gives the same list as adding the lines one by one in file order (the first of
// several equal lines stays), in O(n log n) rather than one insertion per line.
// A file we wrote is already in order, which one pass confirms.
void sortAndDropDuplicates(std::vector<std::string>& lines) {
  if (isStrictlyAscending(lines)) return;
  std::stable_sort(lines.begin(), lines.end(), sortsBefore);
  lines.erase(std::unique(lines.begin(), lines.end(), equalIgnoringCase), lines.end());
}

std::vector<std::vector<std::string>> cutIntoBlocks(std::vector<std::string> lines) {
  std::vector<std::vector<std::string>> blocks;
  for (auto first = lines.begin(); first != lines.end();) {
    const auto last = first + std::min<std::ptrdiff_t>(lines.end() - first, kLoadedBlockSize);
    blocks.emplace_back(std::make_move_iterator(first), std::make_move_iterator(last));
    first = last;
  }
  return blocks;
}

// Every entry followed by CR LF, the last one too; no header, no byte-order mark.
std::string fileBytes(const std::vector<std::vector<std::string>>& blocks) {
  size_t size = 0;
  for (const auto& block : blocks) {
    for (const std::string& entry : block) size += entry.size() + kLineEnd.size();
  }
  std::string bytes;
  bytes.reserve(size);
  for (const auto& block : blocks) {
    for (const std::string& entry : block) {
      bytes += entry;
      bytes += kLineEnd;
    }
  }
  return bytes;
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
  blocks_.clear();
  updateBlockStarts(0);

  std::error_code ignored;
  if (std::filesystem::status(path_, ignored).type() == std::filesystem::file_type::not_found) {
    return true;  // the first save creates the file
  }
  std::string text;
  if (!platform::readWholeFile(path_, text, error)) return false;
  load(text);
  return true;
}

void MusicDatabase::load(std::string_view text) {
  std::vector<std::string> lines = splitIntoLines(text);
  sortAndDropDuplicates(lines);
  blocks_ = cutIntoBlocks(std::move(lines));
  updateBlockStarts(0);
}

MusicDatabase::Position MusicDatabase::locate(std::size_t index) const {
  const auto after = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), index);
  const auto block = static_cast<size_t>(after - blockStarts_.begin()) - 1;
  return {block, index - blockStarts_[block]};
}

// The block that holds `entry`'s place: the first whose last entry does not sort
// before it, so an equal entry, if any, is in there too; past all, the last block.
std::size_t MusicDatabase::blockFor(const std::string& entry) const {
  const auto block = std::partition_point(blocks_.begin(), blocks_.end(), [&](const Block& b) {
    return sortsBefore(b.back(), entry);
  });
  const auto index = static_cast<size_t>(block - blocks_.begin());
  return index < blocks_.size() ? index : blocks_.size() - 1;
}

void MusicDatabase::splitIfFull(std::size_t block) {
  if (blocks_[block].size() <= kMaxBlockSize) return;
  Block& full = blocks_[block];
  const auto middle = full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2);
  Block secondHalf(std::make_move_iterator(middle), std::make_move_iterator(full.end()));
  full.erase(middle, full.end());
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(secondHalf));
}

void MusicDatabase::updateBlockStarts(std::size_t fromBlock) {
  blockStarts_.resize(blocks_.size() + 1);
  for (size_t block = fromBlock; block < blocks_.size(); ++block) {
    blockStarts_[block + 1] = blockStarts_[block] + blocks_[block].size();
  }
}

const std::string& MusicDatabase::entry(std::size_t index) const {
  static const std::string kNoEntry;
  if (index >= count()) return kNoEntry;
  const Position at = locate(index);
  return blocks_[at.block][at.offset];
}

MusicDatabase::AddResult MusicDatabase::add(std::string entry) {
  if (entry.find_first_of(kLineBreakBytes) != std::string::npos) return AddResult::unstorable;
  if (blocks_.empty()) {
    blocks_.emplace_back().push_back(std::move(entry));
    updateBlockStarts(0);
    return AddResult::added;
  }
  const size_t blockIndex = blockFor(entry);
  Block& block = blocks_[blockIndex];
  const auto place = std::lower_bound(block.begin(), block.end(), entry, sortsBefore);
  if (place != block.end() && equalIgnoringCase(*place, entry)) return AddResult::duplicate;
  block.insert(place, std::move(entry));
  splitIfFull(blockIndex);
  updateBlockStarts(blockIndex);
  return AddResult::added;
}

bool MusicDatabase::deleteAt(std::size_t index) {
  if (index >= count()) return false;
  const Position at = locate(index);
  Block& block = blocks_[at.block];
  block.erase(block.begin() + static_cast<std::ptrdiff_t>(at.offset));
  if (block.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at.block));
  updateBlockStarts(at.block);
  return true;
}

bool MusicDatabase::save(std::string* error) const {
  if (path_.empty()) {
    if (error) *error = "The music database was saved before it was opened";
    return false;
  }
  return platform::writeFileAtomically(path_, fileBytes(blocks_), error);
}

}  // namespace mixotron::cratefiler
