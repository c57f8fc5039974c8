#include "platform/settings_file.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/atomic_file.h"

namespace mixotron::platform {

namespace {

// ---------------------------------------------------------------------------
// Text helpers

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters are folded: every name the programs use is ASCII, and other
// bytes of UTF-8 text cannot be case-folded one at a time.
bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowered(x) == lowered(y); });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && sameName(text.substr(0, prefix.size()), prefix);
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowered(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ---------------------------------------------------------------------------
// Reading values

// A quoted name or string, with \\ and \" as the only escapes regedit writes.
// Consumes the text up to and including the closing quote. None when the quote is
// never closed (a truncated line) or a zero byte is inside.
std::optional<std::string> takeQuoted(std::string_view& text) {
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string result;
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\0') return std::nullopt;
    if (c == '"') {
      text.remove_prefix(i + 1);
      return result;
    }
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      c = text[++i];
    }
    result.push_back(c);
  }
  return std::nullopt;
}

// "3f,a0,11": exactly two hex digits per byte, blanks allowed around them. A
// trailing comma or a lone digit means the line was cut short, so it is refused.
std::optional<std::vector<uint8_t>> parseHexList(std::string_view text) {
  std::vector<uint8_t> bytes;
  text = trimmed(text);
  if (text.empty()) return bytes;
  for (;;) {
    size_t comma = text.find(',');
    std::string_view item = trimmed(text.substr(0, comma));
    if (item.size() != 2) return std::nullopt;
    int high = hexDigitValue(item[0]);
    int low = hexDigitValue(item[1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    if (comma == std::string_view::npos) return bytes;
    text.remove_prefix(comma + 1);
  }
}

// Up to `maxDigits` hex digits, all of the text.
std::optional<uint32_t> parseHexNumber(std::string_view text, size_t minDigits,
                                       size_t maxDigits) {
  if (text.size() < minDigits || text.size() > maxDigits) return std::nullopt;
  uint32_t number = 0;
  for (char c : text) {
    int digit = hexDigitValue(c);
    if (digit < 0) return std::nullopt;
    number = number * 16 + static_cast<uint32_t>(digit);
  }
  return number;
}

std::optional<SettingsValue> parseHexValue(uint32_t type, std::string_view list) {
  std::optional<std::vector<uint8_t>> bytes = parseHexList(list);
  if (!bytes) return std::nullopt;
  return SettingsValue{type, std::move(*bytes)};
}

// The text after "=": "text", dword:0000000c, hex:..., or hex(N):... A line that
// was cut short (the end of the file without a line end) is `complete` = false.
std::optional<SettingsValue> parseData(std::string_view data, bool complete) {
  data = trimmed(data);
  if (!data.empty() && data.front() == '"') {
    std::optional<std::string> text = takeQuoted(data);
    if (!text || !trimmed(data).empty()) return std::nullopt;
    return SettingsValue::text(*text);
  }
  if (startsWithNoCase(data, "dword:")) {
    // We write eight digits; a hand-typed dword:0 is as good. On a line cut short,
    // though, fewer digits are most likely the end of a truncated file, and reading
    // them would put a wrong number in place of the default.
    std::optional<uint32_t> number = parseHexNumber(data.substr(6), complete ? 1 : 8, 8);
    if (!number) return std::nullopt;
    return SettingsValue::dword(*number);
  }
  if (startsWithNoCase(data, "hex:")) return parseHexValue(kSettingsBinary, data.substr(4));
  if (startsWithNoCase(data, "hex(")) {
    size_t close = data.find("):");
    if (close == std::string_view::npos) return std::nullopt;
    std::optional<uint32_t> type = parseHexNumber(data.substr(4, close - 4), 1, 8);
    if (!type) return std::nullopt;
    return parseHexValue(*type, data.substr(close + 2));
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The file as a list of logical lines, each kept as found so that a rewrite
// reproduces everything it does not change.

enum class LineKind { Blank, Comment, Section, Value, Other };

struct Line {
  std::vector<std::string> physical;  // as found, without line ends; >1 when continued
  LineKind kind = LineKind::Other;
  bool cutShort = false;  // the file ended inside it, without a line end
  std::string sectionName;               // for Section
  std::optional<std::string> valueName;  // for Value, when the name could be read
  std::optional<SettingsValue> value;    // for Value, when the data could be read too
};

using Document = std::vector<Line>;

// Name and the text after "=" of a value line; none when the name part is broken.
std::optional<std::pair<std::string, std::string_view>> splitValueLine(std::string_view text) {
  std::string name;
  if (text.front() == '@') {
    text.remove_prefix(1);  // the key's default value, which has no name
  } else {
    std::optional<std::string> quoted = takeQuoted(text);
    if (!quoted) return std::nullopt;
    name = std::move(*quoted);
  }
  text = trimmed(text);
  if (text.empty() || text.front() != '=') return std::nullopt;
  return std::make_pair(std::move(name), text.substr(1));
}

bool continuesOnNextLine(std::string_view data) {
  data = trimmed(data);
  return startsWithNoCase(data, "hex") && data.back() == '\\';
}

// A continuation line of a hex list starts with a hex digit; anything else means the
// list was cut off, and that line is read on its own.
bool isContinuationLine(std::string_view text) {
  text = trimmed(text);
  return !text.empty() && hexDigitValue(text.front()) >= 0;
}

// The file's lines without their line ends, and whether the last one had one.
struct PhysicalLines {
  std::vector<std::string> lines;
  bool lastEnded = true;
};

// Reads a value line starting at physical line `index`, taking its continuation
// lines with it; returns the index after the last line used.
size_t readValueLine(const PhysicalLines& file, size_t index, Line& line) {
  const std::vector<std::string>& lines = file.lines;
  line.kind = LineKind::Value;
  auto split = splitValueLine(trimmed(lines[index]));
  if (!split) return index + 1;
  line.valueName = split->first;
  std::string data(split->second);
  size_t next = index + 1;
  while (continuesOnNextLine(data)) {
    if (next >= lines.size() || !isContinuationLine(lines[next])) return next;
    data = std::string(trimmed(data));
    data.pop_back();  // the backslash
    data += trimmed(lines[next]);
    line.physical.push_back(lines[next]);
    ++next;
  }
  line.cutShort = next == lines.size() && !file.lastEnded;
  line.value = parseData(data, !line.cutShort);
  return next;
}

PhysicalLines splitPhysicalLines(std::string_view text) {
  PhysicalLines file;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
      file.lastEnded = false;
    }
    std::string_view line = text.substr(start, end - start);
    // Every CR at the end goes, not just one, so a rewritten line reads back as written.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    file.lines.emplace_back(line);
    start = end + 1;
  }
  return file;
}

Document parseDocument(std::string_view text) {
  const PhysicalLines file = splitPhysicalLines(text);
  const std::vector<std::string>& lines = file.lines;
  Document document;
  size_t index = 0;
  while (index < lines.size()) {
    Line line;
    line.physical.push_back(lines[index]);
    std::string_view content = trimmed(lines[index]);
    size_t next = index + 1;
    if (content.empty()) {
      line.kind = LineKind::Blank;
    } else if (content.front() == ';') {
      line.kind = LineKind::Comment;
    } else if (content.size() >= 2 && content.front() == '[' && content.back() == ']') {
      line.kind = LineKind::Section;
      line.sectionName = trimmed(content.substr(1, content.size() - 2));
    } else if (content.front() == '"' || content.front() == '@') {
      next = readValueLine(file, index, line);
    }
    document.push_back(std::move(line));
    index = next;
  }
  return document;
}

// Positions of the lines that belong to sections of `keyPath` (a key may appear in
// several sections; the registry merges them).
std::vector<size_t> linesOfKey(const Document& document, std::string_view keyPath) {
  std::vector<size_t> positions;
  bool inKey = false;
  for (size_t i = 0; i < document.size(); ++i) {
    if (document[i].kind == LineKind::Section) {
      inKey = sameName(document[i].sectionName, keyPath);
    } else if (inKey) {
      positions.push_back(i);
    }
  }
  return positions;
}

bool hasSection(const Document& document, std::string_view keyPath) {
  return std::any_of(document.begin(), document.end(), [&](const Line& line) {
    return line.kind == LineKind::Section && sameName(line.sectionName, keyPath);
  });
}

void storeNamed(std::vector<std::pair<std::string, SettingsValue>>& values, std::string name,
                SettingsValue value) {
  for (auto& entry : values) {
    if (sameName(entry.first, name)) {
      entry = {std::move(name), std::move(value)};
      return;
    }
  }
  values.emplace_back(std::move(name), std::move(value));
}

// Lines that could not be read are skipped; a later line of the same name wins.
std::vector<std::pair<std::string, SettingsValue>> valuesOfKey(const Document& document,
                                                               std::string_view keyPath) {
  std::vector<std::pair<std::string, SettingsValue>> values;
  for (size_t i : linesOfKey(document, keyPath)) {
    const Line& line = document[i];
    if (line.valueName && line.value) storeNamed(values, *line.valueName, *line.value);
  }
  return values;
}

// ---------------------------------------------------------------------------
// Writing values

std::string quotedText(std::string_view text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') result.push_back('\\');
    result.push_back(c);
  }
  result.push_back('"');
  return result;
}

std::string hexText(uint32_t number, int minDigits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[number % 16]);
    number /= 16;
  } while (number != 0);
  if (static_cast<int>(text.size()) < minDigits) text.insert(0, minDigits - text.size(), '0');
  return text;
}

std::string hexList(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text.push_back(',');
    text += hexText(bytes[i], 2);
  }
  return text;
}

// A string the quoted form cannot carry (a zero byte or a line break in it) is
// written as hex(1) so that it still reads back byte for byte.
bool fitsQuotedForm(const std::vector<uint8_t>& data) {
  return std::none_of(data.begin(), data.end(),
                      [](uint8_t b) { return b == '\0' || b == '\n' || b == '\r'; });
}

std::string dataText(const SettingsValue& value) {
  if (value.type == kSettingsDword && value.data.size() == 4) {
    return "dword:" + hexText(*value.asDword(), 8);
  }
  if (value.type == kSettingsString && fitsQuotedForm(value.data)) {
    return quotedText(std::string(value.data.begin(), value.data.end()));
  }
  if (value.type == kSettingsBinary) return "hex:" + hexList(value.data);
  return "hex(" + hexText(value.type, 1) + "):" + hexList(value.data);
}

Line valueLine(const std::string& name, const SettingsValue& value) {
  Line line;
  line.kind = LineKind::Value;
  line.physical.push_back((name.empty() ? std::string("@") : quotedText(name)) + "=" +
                          dataText(value));
  line.valueName = name;
  line.value = value;
  return line;
}

Line plainLine(LineKind kind, std::string text) {
  Line line;
  line.kind = kind;
  line.physical.push_back(std::move(text));
  return line;
}

void appendSection(Document& document, std::string_view keyPath) {
  if (document.empty()) {
    document.push_back(plainLine(LineKind::Other, "REGEDIT4"));
    document.push_back(plainLine(LineKind::Blank, ""));
  } else if (document.back().kind != LineKind::Blank) {
    document.push_back(plainLine(LineKind::Blank, ""));
  }
  Line header = plainLine(LineKind::Section, "[" + std::string(keyPath) + "]");
  header.sectionName = keyPath;
  document.push_back(std::move(header));
}

// A value line the file ended inside, which could not be read. It stays the last
// line and keeps having no line end: with one, a number cut short would read as a
// whole one.
bool isUnreadableCutLine(const Line& line) { return line.cutShort && !line.value; }

// Where a new value goes: after the last non-blank line of the key's last section,
// so the blank line that separates it from the next section stays in place, but
// before a line the file ended inside.
size_t insertionPoint(const Document& document, std::string_view keyPath) {
  size_t point = document.size();
  bool inKey = false;
  for (size_t i = 0; i < document.size(); ++i) {
    const Line& line = document[i];
    if (line.kind == LineKind::Section) {
      inKey = sameName(line.sectionName, keyPath);
      if (inKey) point = i + 1;
    } else if (inKey && line.kind != LineKind::Blank && !isUnreadableCutLine(line)) {
      point = i + 1;
    }
  }
  return point;
}

// Replaces the first line that names the value (readable or not) in place, so the
// file keeps its order, and drops any others; a removal drops them all.
void applyChange(Document& document, std::string_view keyPath, const std::string& name,
                 const std::optional<SettingsValue>& value) {
  std::vector<size_t> named;
  for (size_t i : linesOfKey(document, keyPath)) {
    const Line& line = document[i];
    if (line.valueName && sameName(*line.valueName, name)) named.push_back(i);
  }
  for (size_t n = named.size(); n-- > 0;) {
    if (n == 0 && value) {
      document[named[0]] = valueLine(name, *value);
    } else {
      document.erase(document.begin() + static_cast<std::ptrdiff_t>(named[n]));
    }
  }
  if (named.empty() && value) {
    size_t point = insertionPoint(document, keyPath);
    document.insert(document.begin() + static_cast<std::ptrdiff_t>(point), valueLine(name, *value));
  }
}

std::string render(const Document& document) {
  std::string text;
  for (const Line& line : document) {
    for (const std::string& physical : line.physical) {
      text += physical;
      text.push_back('\n');
    }
  }
  if (!document.empty() && isUnreadableCutLine(document.back())) text.pop_back();
  return text;
}

// ---------------------------------------------------------------------------
// The file on disk

enum class FileState { Read, Missing, Unreadable };

FileState readSettingsFile(const std::filesystem::path& file, std::string& text) {
  text.clear();
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return FileState::Missing;
  if (error) return FileState::Unreadable;
  return readWholeFile(file, text) ? FileState::Read : FileState::Unreadable;
}

bool makeFolderFor(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}

// HOME, or the account's home folder when HOME is unset (a service started without a
// login environment).
std::filesystem::path homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* account = getpwuid(getuid());
  if (account && account->pw_dir) return account->pw_dir;
  return ".";
}

bool isStorableName(std::string_view name) {
  return name.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------

SettingsValue SettingsValue::dword(uint32_t number) {
  return {kSettingsDword,
          {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
           static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)}};
}

SettingsValue SettingsValue::binary(std::vector<uint8_t> bytes) {
  return {kSettingsBinary, std::move(bytes)};
}

SettingsValue SettingsValue::text(std::string_view text) {
  return {kSettingsString, std::vector<uint8_t>(text.begin(), text.end())};
}

std::optional<uint32_t> SettingsValue::asDword() const {
  if (type != kSettingsDword || data.size() != 4) return std::nullopt;
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

std::filesystem::path settingsFilePath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (configHome && std::filesystem::path(configHome).is_absolute()) {
    base = configHome;
  } else {
    base = homeFolder() / ".config";
  }
  return base / "Mixotron" / "Mixotron.reg";
}

SettingsKey::SettingsKey(std::filesystem::path file, std::string keyPath,
                         std::vector<NamedValue> values, bool exists)
    : file_(std::move(file)),
      keyPath_(std::move(keyPath)),
      values_(std::move(values)),
      existsInFile_(exists) {}

std::optional<SettingsKey> SettingsKey::open(const std::filesystem::path& file,
                                             std::string_view keyPath) {
  std::string text;
  if (readSettingsFile(file, text) != FileState::Read) return std::nullopt;
  Document document = parseDocument(text);
  if (!hasSection(document, keyPath)) return std::nullopt;
  return SettingsKey(file, std::string(keyPath), valuesOfKey(document, keyPath), true);
}

std::optional<SettingsKey> SettingsKey::create(const std::filesystem::path& file,
                                               std::string_view keyPath) {
  if (!makeFolderFor(file)) return std::nullopt;
  std::string text;
  if (readSettingsFile(file, text) == FileState::Unreadable) return std::nullopt;
  Document document = parseDocument(text);
  return SettingsKey(file, std::string(keyPath), valuesOfKey(document, keyPath),
                     hasSection(document, keyPath));
}

bool SettingsKey::query(std::string_view name, SettingsValue& value) const {
  for (const auto& [storedName, storedValue] : values_) {
    if (sameName(storedName, name)) {
      value = storedValue;
      return true;
    }
  }
  return false;
}

bool SettingsKey::set(std::string_view name, SettingsValue value) {
  if (!isStorableName(name)) return false;
  storeNamed(values_, std::string(name), value);
  recordChange(name, std::move(value));
  return true;
}

void SettingsKey::remove(std::string_view name) {
  std::erase_if(values_, [&](const NamedValue& entry) { return sameName(entry.first, name); });
  recordChange(name, std::nullopt);
}

void SettingsKey::recordChange(std::string_view name, std::optional<SettingsValue> value) {
  std::erase_if(pending_, [&](const Change& change) { return sameName(change.first, name); });
  pending_.emplace_back(std::string(name), std::move(value));
}

bool SettingsKey::commit() {
  if (pending_.empty() && existsInFile_) return true;
  if (!makeFolderFor(file_)) return false;
  // A settings file kept as a symbolic link (dotfile managers do that) is written
  // through the link, so the rename does not replace the link by a plain file.
  const std::filesystem::path target = writeTargetOf(file_);
  std::string text;
  if (readSettingsFile(target, text) == FileState::Unreadable) return false;

  Document document = parseDocument(text);
  if (!hasSection(document, keyPath_)) appendSection(document, keyPath_);
  for (const auto& [name, value] : pending_) applyChange(document, keyPath_, name, value);
  if (!writeFileAtomically(target, render(document))) return false;

  pending_.clear();
  existsInFile_ = true;
  values_ = valuesOfKey(document, keyPath_);
  return true;
}

}  // namespace mixotron::platform
