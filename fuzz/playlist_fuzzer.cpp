// The playlist reader on any bytes, in both forms (M3U and PLS): a playlist file
// comes from anywhere, written by any program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "mixer/browser/playlist_file.h"

namespace {

using mixotron::fuzz::require;

// What every path read must be, whatever the bytes: something to open, on one line.
void checkPaths(const std::vector<std::string>& paths, std::string_view folder) {
  for (const std::string& path : paths) {
    require(!path.empty(), "an empty path was read");
    require(path.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
            "a path holds a line break or a zero byte");
    if (!folder.empty()) require(path.front() == '/', "a path was left relative");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = mixotron::fuzz::asText(data, size);
  for (std::string_view folder : {std::string_view("/music/lists"), std::string_view("/"),
                                   std::string_view()}) {
    checkPaths(mixotron::parsePlaylistText(bytes, folder), folder);
  }
  return 0;
}
