// The mixer's side of "mp3DataBase.txt" on any bytes: loading the file, searching it
// with a few masks and showing the results, as the database search of the browser
// does. The search's fast paths (a block-wise scan, a vector search for the mask's
// first bytes) are checked against the plain definition of what they must find.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/music_database_line.h"
#include "fuzz/fuzz_support.h"
#include "mixer/browser/database_text.h"

namespace {

using mixotron::fuzz::require;

bool isLineEnd(char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; }

char asMaskByte(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// MaskMatch as its header defines it: the mask tried at every position in turn.
bool plainMaskMatch(std::string_view entry, std::string_view upperMask) {
  if (upperMask.size() > entry.size()) return false;
  for (size_t start = 0; start + upperMask.size() <= entry.size(); ++start) {
    size_t i = 0;
    while (i < upperMask.size() && asMaskByte(entry[start + i]) == upperMask[i]) ++i;
    if (i == upperMask.size()) return true;
  }
  return false;
}

// The lines a search must find, in its order: the file's non-empty lines (CR, LF and
// zero bytes end them), plus the empty first line of a file that starts with a line
// end, those that match, last line first.
std::vector<std::string_view> plainSearch(std::string_view text, std::string_view upperMask) {
  std::vector<std::string_view> found;
  if (text.empty() || upperMask.find('\0') != std::string_view::npos) return found;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !isLineEnd(text[end])) ++end;
    const std::string_view line = text.substr(start, end - start);
    if ((!line.empty() || start == 0) && plainMaskMatch(line, upperMask)) found.push_back(line);
    start = end + 1;
  }
  return std::vector<std::string_view>(found.rbegin(), found.rend());
}

void checkSplit(std::string_view line) {
  const mixotron::DiscAndPath parts = mixotron::splitDiscAndPath(line);
  if (line.find('=') == std::string_view::npos) {
    require(parts.disc.empty() && parts.path == line, "a line without '=' was split");
  } else {
    require(parts.disc.find('=') == std::string_view::npos, "the disc holds an '='");
    require(std::string(parts.disc) + "=" + std::string(parts.path) == line,
            "disc and path do not make up the line");
  }
}

int sign(int number) { return (number > 0) - (number < 0); }

// What the results list does with a line: its cells, its entry for a drag, and the
// column sort against its neighbour. The first lines are enough: every one is
// shown by the same code.
void showResults(const std::vector<std::string_view>& results) {
  for (size_t i = 0; i < results.size() && i < 64; ++i) {
    const std::string_view line = results[i];
    checkSplit(line);
    for (int column = 0; column <= 4; ++column) mixotron::databaseCellText(line, column);
    const mixotron::TrackEntryPtr entry = mixotron::databaseLineEntry(line);
    require(entry->path == mixotron::splitDiscAndPath(line).path, "the entry's path differs");
    if (i == 0) continue;
    for (int key : {0, 1, 2, 3, 8, 11}) {
      require(sign(mixotron::compareDatabaseLines(results[i - 1], line, key)) ==
                  -sign(mixotron::compareDatabaseLines(line, results[i - 1], key)),
              "the results' order is not antisymmetric");
    }
  }
}

// The masks: a few typed ones, and one cut from the file itself so that searches
// with hits deep in long lines are common.
std::vector<std::string> masksFor(std::string_view bytes) {
  std::vector<std::string> masks = {"", "A", "MP3", "=", "/", "\xC3\x89", "ZZ", "lower"};
  if (!bytes.empty()) {
    const size_t length = static_cast<unsigned char>(bytes[0]) % 20;
    masks.push_back(mixotron::upperCaseMask(bytes.substr(bytes.size() / 2, length)));
  }
  return masks;
}

// Searches the file holding `bytes` as the browser does, and shows the results.
void searchFile(const std::string& path, std::string_view bytes) {
  mixotron::fuzz::writeFile(path, bytes);
  mixotron::DatabaseText database;
  require(database.load(path), "a readable database file was refused");
  size_t crCount = 0;
  for (char byte : bytes) crCount += byte == '\r';
  require(static_cast<size_t>(database.lineCount()) == crCount, "lines miscounted");

  for (const std::string& mask : masksFor(bytes)) {
    require(mixotron::MaskMatch(bytes, mask) == plainMaskMatch(bytes, mask),
            "MaskMatch differs from trying every position");
    const std::vector<std::string_view> results = database.search(mask);
    const std::vector<std::string_view> expected = plainSearch(bytes, mask);
    require(results.size() == expected.size(), "the search found a different number of lines");
    for (size_t i = 0; i < results.size(); ++i) {
      require(results[i] == expected[i], "the search found other lines");
    }
    showResults(results);
  }
  database.release();
  require(database.search("").empty(), "a released database still finds lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = mixotron::fuzz::asText(data, size);
  const std::string path = (mixotron::fuzz::scratchFolder() / "mp3DataBase.txt").string();
  searchFile(path, bytes);
  // The search scans the text in blocks of two kilobytes: for a quarter of the
  // inputs, the input repeated past two of them puts its lines across every kind of
  // block edge.
  if (size % 4 == 1) {
    std::string repeated;
    while (repeated.size() < 4500) repeated += bytes;
    searchFile(path, repeated);
  }
  return 0;
}
