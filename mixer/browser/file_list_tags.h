#pragma once

#include "common/track_tags.h"
#include "mixer/browser/folder_listing.h"
#include "mixer/browser/track_list.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mixotron {

class TrackInfoCache;

// Reads the tags of a file list's tracks on a thread of its own and brings them into
// the list on the user-interface thread, so that a folder shows at once by its file
// names, even on a slow drive or a network share, and its tags follow: opening ten
// thousand files costs seconds even when they are in memory.
//
// Threads: start, cancel and apply run on the user-interface thread, which alone
// touches the list and its entries; the reader thread touches only its own copy of
// the paths and the results, under `mutex_`.
class FileListTags {
 public:
  using ReadTags = std::function<TrackTags(const std::string& path)>;

  // `list` is the file list; `readTags` reads one file's tags (tests slow it down).
  explicit FileListTags(TrackList& list, ReadTags readTags = readTrackTags);
  // Stops the reader thread after the file it is reading.
  ~FileListTags();
  FileListTags(const FileListTags&) = delete;
  FileListTags& operator=(const FileListTags&) = delete;

  // Right after a refill without tags (refillFileList with TagReading::Off, which
  // gives `tracks`): reads their tags from now on. Forgets an earlier reading and
  // whatever it read that was not applied yet. `cache` and `inHistory` remake each
  // tagged entry as the refill makes it, so they must outlive the reading.
  void start(std::vector<ListedTrack> tracks, const TrackInfoCache* cache, InHistory inHistory);
  // Forgets the current reading; to be called before the list is emptied, as the
  // entries it would write to go with it.
  void cancel();
  // Writes the tags read so far into their entries: each tagged track's title,
  // artist, tempo and icon as the refill would have made them with its tags. Returns
  // true once, on the call that applied the last of them; the caller then sorts the
  // list again, as its titles, tempos and played marks may have changed.
  bool apply();
  // A reading is under way or has results not yet applied.
  bool busy() const;

 private:
  struct Result {
    size_t index;  // into tracks_
    TrackTags tags;
  };

  void readerLoop();
  std::vector<Result> takeResults(bool& finished);

  TrackList& list_;
  const ReadTags readTags_;

  // User-interface thread only.
  std::vector<ListedTrack> tracks_;
  const TrackInfoCache* cache_ = nullptr;
  InHistory inHistory_;
  bool reading_ = false;
  bool changedAny_ = false;

  // Shared with the reader thread, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t request_ = 0;              // counts the readings started
  std::vector<std::string> paths_;    // the current reading's files
  size_t nextPath_ = 0;               // the next one the reader takes
  std::vector<Result> results_;       // read, not yet applied
  bool stopping_ = false;

  std::thread reader_;
};

}  // namespace mixotron
