#include "mixer/browser/database_text.h"

#include "common/music_database_line.h"
#include "common/track_tags.h"
#include "mixer/browser/track_order.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace mixotron {

namespace {

constexpr int kTitleColumn = 0;
constexpr int kArtistColumn = 1;
constexpr int kDiscColumn = 2;
constexpr int kFolderColumn = 3;
constexpr int kColumnBits = 7;
constexpr int kReversedKey = 8;

// Turns every CR and LF into a zero byte and answers how many CRs there were.
int endLinesWithZerosBytewise(char* bytes, size_t size) {
  int crCount = 0;
  for (size_t i = 0; i < size; ++i) {
    const char byte = bytes[i];
    crCount += byte == '\r';
    if (byte == '\r' || byte == '\n') bytes[i] = '\0';
  }
  return crCount;
}

#if defined(__SSE2__)
// Sixteen bytes a step: a start-up over tens of megabytes should cost about what
// reading them does.
int endLinesWithZeros(char* bytes, size_t size) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  int crCount = 0;
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    auto* at = reinterpret_cast<__m128i*>(bytes + i);
    const __m128i block = _mm_loadu_si128(at);
    const __m128i isCr = _mm_cmpeq_epi8(block, cr);
    const __m128i isBreak = _mm_or_si128(isCr, _mm_cmpeq_epi8(block, lf));
    if (_mm_movemask_epi8(isBreak) == 0) continue;
    crCount += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(isCr)));
    _mm_storeu_si128(at, _mm_andnot_si128(isBreak, block));
  }
  return crCount + endLinesWithZerosBytewise(bytes + i, size - i);
}
#else
int endLinesWithZeros(char* bytes, size_t size) { return endLinesWithZerosBytewise(bytes, size); }
#endif

// Lines are tested in blocks of about this many bytes (a few dozen lines).
constexpr size_t kBlockBytes = 2048;

// The zero byte that ends the line `at` stands in; the text ends with one.
const char* endOfLine(const char* at) { return at + std::strlen(at); }

const char* skipZeros(const char* at, const char* end) {
  while (at < end && *at == '\0') ++at;
  return at;
}

// Appends the lines of [from, to) that MaskMatch accepts, in file order. The first
// line is tested even when it is empty (the text starts with a line break); after
// it, runs of zero bytes are passed over as the empty lines they are.
void collectMatchingLines(const char* from, const char* to, std::string_view upperMask,
                          std::vector<std::string_view>& matches) {
  const char* line = from;
  while (line < to) {
    const char* lineEnd = endOfLine(line);
    const std::string_view text(line, size_t(lineEnd - line));
    if (MaskMatch(text, upperMask)) matches.push_back(text);
    line = skipZeros(lineEnd, to);
  }
}

}  // namespace

DatabaseLineFields splitDatabaseLine(std::string_view line) {
  const DiscAndPath parts = splitDiscAndPath(line);
  DatabaseLineFields fields;
  fields.disc = parts.disc;
  fields.path = parts.path;
  const size_t slash = parts.path.rfind('/');
  if (slash == std::string_view::npos) {
    fields.fileName = parts.path;
  } else {
    fields.folder = parts.path.substr(0, slash);
    fields.fileName = parts.path.substr(slash + 1);
  }
  return fields;
}

std::string databaseCellText(std::string_view line, int column) {
  const DatabaseLineFields fields = splitDatabaseLine(line);
  switch (column) {
    case kTitleColumn:
      return parseTrackName(fields.fileName).title;
    case kArtistColumn:
      return parseTrackName(fields.fileName).artist;
    case kDiscColumn:
      return std::string(fields.disc);
    case kFolderColumn:
      return std::string(fields.folder);
    default:
      return {};
  }
}

int compareDatabaseLines(std::string_view first, std::string_view second, int key) {
  const int column = key & kColumnBits;
  const int order =
      compareTextsIgnoringCase(databaseCellText(first, column), databaseCellText(second, column));
  return key >= kReversedKey ? -order : order;
}

TrackEntryPtr databaseLineEntry(std::string_view line) {
  const DatabaseLineFields fields = splitDatabaseLine(line);
  const std::string path(fields.path);
  TrackName name = trackNameOf(fields.fileName, readTrackTags(path));
  auto entry = std::make_unique<TrackEntry>();
  entry->artist = std::move(name.artist);
  entry->title = std::move(name.title);
  entry->path = path;
  return entry;
}

bool DatabaseText::load(const std::string& path) {
  release();
  LargeVector<char> bytes;
  if (!readLargeFile(path, bytes)) return false;
  lineCount_ = endLinesWithZeros(bytes.data(), bytes.size());
  // One zero byte after the text: the last line ends like all the others.
  bytes.push_back('\0');
  text_ = std::move(bytes);
  loaded_ = true;
  return true;
}

std::vector<std::string_view> DatabaseText::search(std::string_view upperMask) const {
  std::vector<std::string_view> matches;
  // No line holds a zero byte, so such a mask finds nothing; the blocks below rely
  // on it.
  if (!loaded_ || text_.size() <= 1 || upperMask.find('\0') != std::string_view::npos) {
    return matches;
  }
  // Room for every line: pages of it that a search does not fill are never touched.
  matches.reserve(static_cast<size_t>(lineCount_) + 1);
  const char* const begin = text_.data();
  const char* const end = begin + text_.size() - 1;  // the final zero byte is no text
  // A mask cannot reach over the zero bytes between lines, so a block of lines
  // where MaskMatch finds it nowhere holds no matching line and is passed over in
  // one scan; only the blocks with a hit are tested line by line.
  const char* block = begin;
  while (block < end) {
    const char* blockEnd = endOfLine(block + std::min(kBlockBytes, size_t(end - block)));
    if (MaskMatch(std::string_view(block, size_t(blockEnd - block)), upperMask)) {
      collectMatchingLines(block, blockEnd, upperMask, matches);
    }
    block = skipZeros(blockEnd, end);
  }
  std::reverse(matches.begin(), matches.end());
  return matches;
}

void DatabaseText::release() {
  text_ = LargeVector<char>();
  lineCount_ = 0;
  loaded_ = false;
}

}  // namespace mixotron
