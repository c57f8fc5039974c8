#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/large_buffer.h"

namespace mixotron::cratefiler {

// Holds texts that views point into for the arena's whole life: a loaded file in
// one piece, and small texts packed into chunks of large pages, so that a million
// entries cost a few allocations and page faults instead of one each. Nothing is
// freed before the arena is; a moved arena keeps every text where it was.
class TextArena {
 public:
  // Keeps `text` (a whole file) as it is and returns a view of it.
  std::string_view adopt(LargeVector<char> text);

  // A copy of `text` that lives as long as the arena.
  std::string_view keep(std::string_view text);

  // Room for `size` bytes that live as long as the arena, for a text written in
  // pieces.
  char* allocate(std::size_t size);

  void clear();

 private:
  // One large page: a scan's hundred thousand entries take a few.
  static constexpr std::size_t kChunkSize = std::size_t{2} << 20;

  std::vector<std::unique_ptr<LargeVector<char>>> adopted_;
  std::vector<LargeVector<char>> chunks_;
  std::size_t chunkUsed_ = 0;
  std::size_t chunkSize_ = 0;
};

}  // namespace mixotron::cratefiler
