#include "cratefiler/text_arena.h"

#include <algorithm>
#include <cstring>

namespace mixotron::cratefiler {

std::string_view TextArena::adopt(LargeVector<char> text) {
  adopted_.push_back(std::make_unique<LargeVector<char>>(std::move(text)));
  return {adopted_.back()->data(), adopted_.back()->size()};
}

std::string_view TextArena::keep(std::string_view text) {
  char* copy = allocate(text.size());
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  return {copy, text.size()};
}

char* TextArena::allocate(std::size_t size) {
  if (chunks_.empty() || chunkUsed_ + size > chunkSize_) {
    // A text larger than a chunk gets one of its own size.
    chunkSize_ = std::max(kChunkSize, size);
    chunks_.emplace_back().resize(chunkSize_);
    chunkUsed_ = 0;
  }
  char* room = chunks_.back().data() + chunkUsed_;
  chunkUsed_ += size;
  return room;
}

void TextArena::clear() {
  adopted_.clear();
  chunks_.clear();
  chunkUsed_ = 0;
  chunkSize_ = 0;
}

}  // namespace mixotron::cratefiler
