#include "cratefiler/split_entry.h"

#include "common/music_files.h"

#include <algorithm>

namespace mixotron::cratefiler {

namespace {

// Spaces and control characters count as blanks; bytes of accented letters do not.
bool isBlank(char byte) { return static_cast<unsigned char>(byte) <= ' '; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Cuts `text` at the first `separator`: returns what stands before it and leaves
// what follows in `text`. Returns an empty text, and leaves `text` whole, when
// there is no separator.
std::string_view takeBeforeFirst(std::string_view& text, char separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return {};
  const std::string_view before = text.substr(0, at);
  text.remove_prefix(at + 1);
  return before;
}

// As takeBeforeFirst, but cuts at the last `separator` and keeps it in the result.
std::string_view takeThroughLast(std::string_view& text, char separator) {
  const size_t at = text.rfind(separator);
  if (at == std::string_view::npos) return {};
  const std::string_view through = text.substr(0, at + 1);
  text.remove_prefix(at + 1);
  return through;
}

void splitName(std::string_view name, EntryFields& fields) {
  if (name.starts_with('(') && name.find(')') != std::string_view::npos) {
    name.remove_prefix(1);
    fields.artist = trimmed(takeBeforeFirst(name, ')'));
    std::string_view title = trimmed(name);
    if (title.starts_with('-')) title = trimmed(title.substr(1));
    fields.title = title;
  } else if (name.find('-') != std::string_view::npos) {
    fields.artist = trimmed(takeBeforeFirst(name, '-'));
    fields.title = trimmed(name);
  } else {
    fields.title = name;
  }
}

}  // namespace

EntryFields SplitEntry(std::string_view entry) {
  entry.remove_suffix(musicExtensionLength(entry));
  EntryFields fields;
  fields.disc = takeBeforeFirst(entry, '=');
  fields.folder = takeThroughLast(entry, '/');
  std::string name(entry);
  std::replace(name.begin(), name.end(), '_', ' ');
  splitName(trimmed(name), fields);
  return fields;
}

}  // namespace mixotron::cratefiler
