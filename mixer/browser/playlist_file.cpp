#include "mixer/browser/playlist_file.h"

#include "platform/atomic_file.h"

namespace mixotron {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

char lowerCaseLetter(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool equalIgnoringCase(std::string_view text, std::string_view lowerWanted) {
  if (text.size() != lowerWanted.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (lowerCaseLetter(text[i]) != lowerWanted[i]) return false;
  }
  return true;
}

bool isLineEnd(char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; }

// "File" and at least one digit, any case: the only PLS keys whose values are paths.
bool isPlsFileKey(std::string_view key) {
  constexpr std::string_view kFile = "file";
  if (key.size() <= kFile.size() || !equalIgnoringCase(key.substr(0, kFile.size()), kFile)) {
    return false;
  }
  for (char byte : key.substr(kFile.size())) {
    if (byte < '0' || byte > '9') return false;
  }
  return true;
}

// The path a PLS line names; empty when it names none.
std::string_view plsPath(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos || !isPlsFileKey(line.substr(0, equals))) return {};
  return line.substr(equals + 1);
}

// The path an M3U line names; empty for the #EXTM3U and #EXTINF comment lines.
std::string_view m3uPath(std::string_view line) {
  return line.front() == '#' ? std::string_view() : line;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path in `text` with every %XX escape turned into its byte; nullopt when an
// escape is malformed or names a zero byte, which no path can hold (the path
// would end there and name another file).
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

constexpr std::string_view kFileScheme = "file:";

// "file:" and a slash: "file:name.mp3" is a relative name, whatever it looks like.
bool isFileUrl(std::string_view line) {
  return line.size() > kFileScheme.size() && line[kFileScheme.size()] == '/' &&
         equalIgnoringCase(line.substr(0, kFileScheme.size()), kFileScheme);
}

// Linux players write their playlists as file URLs ("file:///home/dj/My%20Song.mp3",
// or with "localhost" as the host): such a line names the local file of its decoded
// path. A URL of another host, or a malformed one, stays as written and fails to
// load like any missing file.
std::string localPathOfFileUrl(std::string_view url) {
  std::string_view rest = url.substr(kFileScheme.size());
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    const bool local = host.empty() || equalIgnoringCase(host, "localhost");
    if (slash == std::string_view::npos || !local) return std::string(url);
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::string(url);
  return percentDecoded(rest).value_or(std::string(url));
}

// Playlists written on other machines often hold names relative to themselves, so
// that a folder of music with its playlist can be moved as a whole.
std::string resolvedPath(std::string_view path, std::string_view folder) {
  if (path.front() == '/' || folder.empty()) return std::string(path);
  std::string resolved(folder);
  if (resolved.back() != '/') resolved += '/';
  resolved += path;
  return resolved;
}

std::string_view folderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> parsePlaylistText(std::string_view bytes, std::string_view folder) {
  if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  std::vector<std::string> paths;
  bool plsRules = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && !isLineEnd(bytes[end])) ++end;
    const std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (equalIgnoringCase(line, "[playlist]")) {
      plsRules = true;
      continue;
    }
    const std::string_view path = plsRules ? plsPath(line) : m3uPath(line);
    if (path.empty()) continue;
    paths.push_back(isFileUrl(path) ? localPathOfFileUrl(path) : resolvedPath(path, folder));
  }
  return paths;
}

std::optional<std::vector<std::string>> readPlaylistPaths(const std::string& path) {
  std::string bytes;
  if (!platform::readWholeFile(path, bytes)) return std::nullopt;
  return parsePlaylistText(bytes, folderOf(path));
}

std::string m3uText(const std::vector<std::string>& paths) {
  size_t size = 0;
  for (const std::string& path : paths) size += path.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& path : paths) {
    text += path;
    text += '\n';
  }
  return text;
}

bool writeM3uFile(const std::string& path, const std::vector<std::string>& paths) {
  return platform::writeFileAtomically(path, m3uText(paths));
}

}  // namespace mixotron
