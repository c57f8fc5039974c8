#include "common/track_tags.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>

#include <taglib/fileref.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

namespace mixotron {

namespace {

constexpr float kHighestTempo = 1000.0f;

// TagLib reports damaged files on its debug channel; for us a damaged tag is just
// an absent one, and the mixer has no log.
class SilentTagDebugListener : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void silenceTagLibOnce() {
  static SilentTagDebugListener listener;
  static std::once_flag once;
  std::call_once(once, [] { TagLib::setDebugListener(&listener); });
}

bool isBlankOrControl(unsigned char byte) { return byte <= ' ' || byte == 0x7F; }

// One line of text: control characters inside become spaces, blanks at both ends go.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = ' ';
  }
  size_t first = 0;
  while (first < text.size() && isBlankOrControl(static_cast<unsigned char>(text[first]))) ++first;
  size_t end = text.size();
  while (end > first && isBlankOrControl(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(first, end - first);
}

std::string joinedValues(const TagLib::PropertyMap& properties, const char* key) {
  const auto found = properties.find(key);
  if (found == properties.end()) return {};
  std::string joined;
  for (const TagLib::String& value : found->second) {
    std::string line = oneLine(value.to8Bit(true));
    if (line.empty()) continue;
    if (!joined.empty()) joined += ", ";
    joined += line;
  }
  return joined;
}

// Only a regular file is opened: a pipe or a device named like a track would hold
// the reader up or feed it forever.
bool isRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

TrackTags tagsOf(const std::string& path) {
  TrackTags tags;
  const TagLib::FileRef file(path.c_str(), /*readAudioProperties=*/false);
  if (file.isNull() || file.file() == nullptr || !file.file()->isValid()) return tags;
  const TagLib::PropertyMap properties = file.file()->properties();
  tags.title = joinedValues(properties, "TITLE");
  tags.artist = joinedValues(properties, "ARTIST");
  const auto tempo = properties.find("BPM");
  if (tempo != properties.end() && !tempo->second.isEmpty()) {
    tags.bpm = tempoOfTagText(tempo->second.front().to8Bit(true));
  }
  return tags;
}

}  // namespace

float tempoOfTagText(const std::string& text) {
  std::string number = oneLine(text);
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  float tempo = 0.0f;
  const char* begin = number.data();
  const std::from_chars_result read = std::from_chars(begin, begin + number.size(), tempo);
  if (read.ec != std::errc() || read.ptr == begin) return 0.0f;
  if (!std::isfinite(tempo) || tempo <= 0.0f || tempo >= kHighestTempo) return 0.0f;
  return tempo;
}

TrackTags readTrackTags(const std::string& path) {
  if (!isRegularFile(path)) return {};
  silenceTagLibOnce();
  try {
    return tagsOf(path);
  } catch (...) {
    // TagLib throws nothing of its own, but running out of memory on a damaged
    // size field must not take the browser down.
    return {};
  }
}

}  // namespace mixotron
