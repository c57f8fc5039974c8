/*
 * Reads the tags of listed tracks on a worker thread and brings them into the list's entries on
 * the calling thread. start hands the worker a new copy of the paths and raises request_; the
 * worker reads each file with the lock released and queues the result. apply drains that queue,
 * rebuilds each tagged entry and its icon, and reports when the reading is done. The destructor
 * sets stopping_ and joins the worker.
 */
#include "mixer/browser/file_list_tags.h"

#include <unordered_map>
#include <utility>

namespace mixotron {

namespace {

bool hasAnyTag(const TrackTags& tags) {
  // A tempo of exactly 0 with an empty title and artist counts as no tags, so the name-based entry
  // stays.
  return !tags.title.empty() || !tags.artist.empty() || tags.bpm != 0.0f;
}

}  // namespace

FileListTags::FileListTags(TrackList& list, ReadTags readTags)
    : list_(list), readTags_(std::move(readTags)) {}

FileListTags::~FileListTags() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so the worker cannot miss it between testing its wait condition and
    // sleeping.
    stopping_ = true;
  }
  wake_.notify_one();
  if (reader_.joinable()) reader_.join();
}

void FileListTags::start(std::vector<ListedTrack> tracks, const TrackInfoCache* cache,
                         InHistory inHistory) {
  std::vector<std::string> paths;
  paths.reserve(tracks.size());
  for (const ListedTrack& track : tracks) paths.push_back(track.file.path);
  tracks_ = std::move(tracks);
  cache_ = cache;
  inHistory_ = std::move(inHistory);
  reading_ = !tracks_.empty();
  changedAny_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++request_;
    paths_ = std::move(paths);
    nextPath_ = 0;
    // Results still queued from the earlier reading go, as their indices point into the old
    // tracks_.
    results_.clear();
  }
  // The thread is made on the first reading, so a mixer that never lists a track
  // has none.
  if (reading_ && !reader_.joinable()) reader_ = std::thread([this] { readerLoop(); });
  wake_.notify_one();
}

void FileListTags::cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++request_;
    paths_.clear();
    nextPath_ = 0;
    results_.clear();
  }
  tracks_.clear();
  reading_ = false;
}

bool FileListTags::busy() const { return reading_; }

void FileListTags::readerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || nextPath_ < paths_.size(); });
    if (stopping_) return;
    const uint64_t request = request_;
    const size_t index = nextPath_;
    // Copied because start may replace paths_ while the lock is released.
    const std::string path = paths_[index];
    lock.unlock();
    TrackTags tags = readTags_(path);
    lock.lock();
    // A reading cancelled or replaced meanwhile wants nothing more of this one.
    if (request != request_) continue;
    results_.push_back(Result{index, std::move(tags)});
    // Advanced only after the result is queued, so takeResults reports finished only once the last
    // file's tags are waiting.
    ++nextPath_;
  }
}

// The results so far; `finished` tells whether every file of the reading has been
// read and handed over.
std::vector<FileListTags::Result> FileListTags::takeResults(bool& finished) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Result> taken = std::move(results_);
  results_.clear();
  finished = nextPath_ >= paths_.size();
  return taken;
}

bool FileListTags::apply() {
  if (!reading_) return false;
  bool finished = false;
  const std::vector<Result> results = takeResults(finished);
  std::unordered_map<const TrackEntry*, int> icons;
  for (const Result& result : results) {
    if (!hasAnyTag(result.tags)) continue;  // the name's title stands
    ListedTrack& track = tracks_[result.index];
    FileListItem tagged = makeFileEntry(track.file, cache_, inHistory_, result.tags);
    *track.entry = std::move(*tagged.entry);
    icons[track.entry] = tagged.icon;
  }
  if (!icons.empty()) {
    changedAny_ = true;
    for (size_t row = 0; row < list_.size(); ++row) {
      const auto found = icons.find(&list_.entry(row));
      if (found != icons.end()) list_.setIcon(row, found->second);
    }
    list_.entriesChanged();
  }
  if (!finished) return false;
  reading_ = false;
  tracks_.clear();
  // True only on the finishing call, and only when some file had tags.
  return changedAny_;
}

}  // namespace mixotron
