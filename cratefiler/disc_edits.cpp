#include "cratefiler/disc_edits.h"

namespace mixotron::cratefiler {

std::optional<std::size_t> findFirstWithPrefix(const MusicDatabase& database,
                                               std::string_view discPrefix) {
  for (std::size_t i = 0; i < database.count(); ++i) {
    if (database.entry(i).starts_with(discPrefix)) return i;
  }
  return std::nullopt;
}

std::size_t deletePrefixRun(MusicDatabase& database, std::size_t first,
                            std::string_view discPrefix) {
  std::size_t end = first;
  while (end < database.count() && database.entry(end).starts_with(discPrefix)) ++end;
  return database.deleteRange(first, end - first);
}

std::string_view removalDiscName(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

std::vector<std::string> discNamesByRun(const MusicDatabase& database) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < database.count(); ++i) {
    const std::string_view name = removalDiscName(database.entry(i));
    if (names.empty() || names.back() != name) names.emplace_back(name);
  }
  return names;
}

std::size_t removeFirstDiscRun(MusicDatabase& database, std::string_view name) {
  std::size_t first = 0;
  while (first < database.count() && removalDiscName(database.entry(first)) != name) ++first;
  std::size_t end = first;
  while (end < database.count() && removalDiscName(database.entry(end)) == name) ++end;
  return database.deleteRange(first, end - first);
}

}  // namespace mixotron::cratefiler
