#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cratefiler/entry_order.h"
#include "cratefiler/text_arena.h"

namespace mixotron::cratefiler {

// Where a scan has got to, reported once for every folder it opens.
struct ScanProgress {
  std::size_t filesFound = 0;  // music files met so far, duplicates included
  std::string_view folder;     // the folder being read, a full path ending with "/"
};

using ScanProgressListener = std::function<void(const ScanProgress&)>;

// A folder the walk could not read, and why.
struct ScanFailure {
  std::string folder;
  std::string reason;
};

struct ScanOutcome {
  std::size_t filesFound = 0;
  // One entry per file, in the order met; the text lives in `text`.
  EntryViews entries;
  TextArena text;
  // Files whose path holds a line break: a line of the database cannot store them.
  std::vector<std::string> unstorable;
  // Set when the volume, or a folder on it, could not be read (an I/O error, a
  // drive without disc, a network share that went away): the walk stopped there
  // and its entries are not the whole volume.
  std::optional<ScanFailure> failure;
};

// Makes one entry "<discPrefix><driveRoot><path>" for every music file on the
// volume whose paths begin with `driveRoot` (a mount point without its final "/",
// so "" for the root volume). In each folder the files come first, then the
// sub-folders, each in the order the file system lists them, sub-folders depth
// first; so of two files whose entries differ only in letter case, the one met
// first comes first.
//
// A file counts when its name ends with a music extension (".mp3", ".flac", ...:
// common/music_files.h) in any letter case and it is a
// regular file (or a link to one). Names that begin with "." are hidden and left
// out, files and folders alike. Links to folders are not followed, and a folder
// where another volume is mounted is not entered, as a scan covers one volume. A
// folder the user may not read is passed over, as are folders that vanish while
// the walk runs; any other failure to read stops the walk (ScanOutcome::failure).
ScanOutcome walkDrive(std::string_view discPrefix, std::string_view driveRoot,
                      const ScanProgressListener& progress = {});

}  // namespace mixotron::cratefiler
