#include "mixer/deck/track_info_cache.h"

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <string>

namespace mixotron {

namespace {

// Records are read in batches so that a huge file is never asked for in one piece.
constexpr size_t kRecordsPerRead = 4096;

// The size of a regular file; 0 for anything else (a folder or a device under the
// cache's name reads as an empty cache).
uint64_t regularFileSize(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<uint64_t>(status.st_size);
}

void createEmptyIfMissing(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

// Copies `byteCount` bytes of `path`, from `offset` on, into `writer` in pieces;
// false when the file no longer gives them all.
bool copyFileRange(const std::filesystem::path& path, uint64_t offset, uint64_t byteCount,
                   platform::AtomicFileWriter& writer) {
  std::ifstream file(path, std::ios::binary);
  if (!file.seekg(static_cast<std::streamoff>(offset))) return false;
  std::vector<char> piece(kRecordsPerRead * TrackInfo::kRecordSize);
  while (byteCount > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(byteCount, piece.size()));
    file.read(piece.data(), static_cast<std::streamsize>(want));
    if (static_cast<size_t>(file.gcount()) != want) return false;
    if (!writer.append(std::string_view(piece.data(), want))) return false;
    byteCount -= want;
  }
  return true;
}

}  // namespace

TrackInfoCache::TrackInfoCache(bool optimizedBeatDetection)
    : TrackInfoCache(defaultFilePath(), optimizedBeatDetection, todayDateStamp()) {}

TrackInfoCache::TrackInfoCache(std::filesystem::path filePath, bool optimizedBeatDetection,
                               int32_t today, size_t maxLoadedRecords)
    : filePath_(std::move(filePath)), detectorMode_(optimizedBeatDetection ? 1 : 0),
      today_(today) {
  load(maxLoadedRecords);
}

TrackInfoCache::~TrackInfoCache() { save(); }

std::filesystem::path TrackInfoCache::defaultFilePath() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::filesystem::path(kFileName) : folder / kFileName;
}

TrackInfoCache::Key TrackInfoCache::keyOf(uint32_t sizeKey, int32_t nameSum) {
  return static_cast<Key>(sizeKey) << 32 | static_cast<uint32_t>(nameSum);
}

int32_t TrackInfoCache::nameSumOf(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  int32_t sum = 0;
  for (char c : name) sum += static_cast<int8_t>(c);
  return sum;
}

void TrackInfoCache::load(size_t maxLoadedRecords) {
  createEmptyIfMissing(filePath_);
  const uint64_t wholeRecords = regularFileSize(filePath_) / TrackInfo::kRecordSize;
  std::ifstream file(filePath_, std::ios::binary);
  if (!file || wholeRecords == 0) return;  // unreadable or empty: an empty cache

  const size_t toLoad = static_cast<size_t>(std::min<uint64_t>(wholeRecords, maxLoadedRecords));
  std::vector<TrackInfo> inFileOrder;
  std::vector<uint8_t> batch(kRecordsPerRead * TrackInfo::kRecordSize);
  try {
    inFileOrder.reserve(toLoad);
    while (inFileOrder.size() < toLoad) {
      size_t want = std::min(kRecordsPerRead, toLoad - inFileOrder.size());
      file.read(reinterpret_cast<char*>(batch.data()),
                static_cast<std::streamsize>(want * TrackInfo::kRecordSize));
      size_t got = static_cast<size_t>(file.gcount()) / TrackInfo::kRecordSize;
      for (size_t i = 0; i < got; ++i) {
        inFileOrder.push_back(TrackInfo::decode(batch.data() + i * TrackInfo::kRecordSize));
      }
      if (got < want) break;  // the file shrank under us: keep what was read
    }
  } catch (const std::bad_alloc&) {
    // Keep the records that fit; the rest stays in the file (below).
  }

  const uint64_t loaded = inFileOrder.size();
  if (loaded < wholeRecords) {
    unloadedTailOffset_ = loaded * TrackInfo::kRecordSize;
    unloadedTailBytes_ = (wholeRecords - loaded) * TrackInfo::kRecordSize;
  }
  slots_.assign(inFileOrder.rbegin(), inFileOrder.rend());
  // Indexed from the last record in file order to the first, so that for a key
  // held twice the first one in file order is the one the index keeps.
  for (size_t slot = 0; slot < slots_.size(); ++slot) index(slot);
}

void TrackInfoCache::index(size_t slot) {
  const TrackInfo& info = slots_[slot];
  slotOfKey_[keyOf(info.sizeKey, info.nameSum)] = slot;
}

TrackInfo TrackInfoCache::lookup(std::string_view path, uint32_t fileSize) const {
  const int32_t sum = nameSumOf(path);
  std::lock_guard<std::mutex> guard(lock_);
  auto found = slotOfKey_.find(keyOf(fileSize, sum));
  if (found == slotOfKey_.end()) {
    TrackInfo fresh;
    fresh.sizeKey = fileSize;
    fresh.nameSum = sum;
    fresh.peakMax = 1;
    fresh.detectorMode = detectorMode_;
    return fresh;
  }
  TrackInfo info = slots_[found->second].sanitized();
  // A date is never negative; in a damaged file it would read as the browser's
  // "played" or "playlist file" marks. Such a record is one without a date.
  if (info.dateStamp < 0) info.dateStamp = 0;
  if (info.detectorMode != detectorMode_) {
    // Peaks measured by the other detector mean nothing to this one: it finds its
    // own start and end points, while the positions stay until it does.
    info.startPeak = 0;
    info.endPeak = 0;
    info.peakMax = 1;
    info.detectorMode = detectorMode_;
  }
  return info;
}

void TrackInfoCache::store(const TrackInfo& info) {
  if (info.sizeKey == 0) return;
  TrackInfo dated = info;
  dated.dateStamp = today_;
  std::lock_guard<std::mutex> guard(lock_);
  auto found = slotOfKey_.find(keyOf(info.sizeKey, info.nameSum));
  if (found != slotOfKey_.end()) {
    slots_[found->second] = dated;
    return;
  }
  slots_.push_back(dated);
  index(slots_.size() - 1);
}

bool TrackInfoCache::save() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::string bytes(slots_.size() * TrackInfo::kRecordSize, '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(bytes.data());
  for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot) {
    slot->encode(out);
    out += TrackInfo::kRecordSize;
  }
  platform::AtomicFileWriter writer(filePath_);
  if (!writer.append(bytes)) return false;
  // Should the old file no longer give the records we never held, the writer is
  // dropped uncommitted: better the old file than one that lost them.
  if (unloadedTailBytes_ > 0 &&
      !copyFileRange(filePath_, unloadedTailOffset_, unloadedTailBytes_, writer)) {
    return false;
  }
  if (!writer.commit()) return false;
  // The carried-over records now follow ours in the file.
  unloadedTailOffset_ = bytes.size();
  return true;
}

size_t TrackInfoCache::count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return slots_.size() + unloadedTailBytes_ / TrackInfo::kRecordSize;
}

std::vector<TrackInfo> TrackInfoCache::records() const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::vector<TrackInfo>(slots_.rbegin(), slots_.rend());
}

}  // namespace mixotron
