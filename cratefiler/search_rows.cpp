#include "cratefiler/search_rows.h"

#include "common/music_database_line.h"

namespace mixotron::cratefiler {

namespace {

bool isUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string searchMaskFrom(std::string_view typed) {
  if (typed.size() > kMaxSearchMaskBytes) {
    std::size_t cut = kMaxSearchMaskBytes;
    while (cut > 0 && isUtf8Continuation(typed[cut])) --cut;
    typed = typed.substr(0, cut);
  }
  return upperCaseMask(typed);
}

void SearchRows::refill(const MusicDatabase& database, std::string_view upperMask) {
  matches_.clear();
  everyEntry_ = upperMask.empty();
  everyEntryCount_ = database.count();
  if (everyEntry_) return;
  for (std::size_t i = 0; i < database.count(); ++i) {
    if (MaskMatch(database.entry(i), upperMask)) matches_.push_back(i);
  }
  matches_.shrink_to_fit();
}

}  // namespace mixotron::cratefiler
