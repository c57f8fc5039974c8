#pragma once

// Drives one save of one of the files the system keeps through a full disk and
// through the death of the saving process, at many points of the save, and checks
// what is left at the file's path afterwards: its previous content byte for byte
// or the new content complete, never a mix, never nothing.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mixotron::testing {

// A save as the program makes it. Before every attempt the probe puts the previous
// content back at file(), then calls prepare() and save() in the process that saves
// (a child process when the save is to be killed), then finish() in this process.
class SaveUnderTest {
 public:
  virtual ~SaveUnderTest() = default;

  virtual std::filesystem::path file() const = 0;
  // Reads what the save starts from, as the program would (the cache loads the old
  // file, for instance) and makes the changes the save then writes.
  virtual void prepare() {}
  // The save; none for a save that reports no result (one made by a destructor).
  virtual std::optional<bool> save() = 0;
  // Drops what prepare() made.
  virtual void finish() {}
  // What the program's own loader reads from file(), in a form that compares.
  virtual std::string loaded() = 0;

  // The file's content before each attempt, and after a save that completed: set up
  // by the probe from a first, undisturbed save.
  std::string oldBytes;
  std::string newBytes;
};

// Sets `save`'s oldBytes to the file's present content and newBytes to what an
// undisturbed save makes of it, and puts the old content back.
void recordOldAndNewContent(SaveUnderTest& save);

// The temporaries beside `file`: its name followed by "." sixteen hex digits "~".
std::vector<std::filesystem::path> temporariesBeside(const std::filesystem::path& file);

// Every byte count from 0 to `size` + 1.
std::vector<size_t> everyByteCountUpTo(size_t size);
// About `count` byte counts spread from 0 to `size`, with 0, 1 and those just
// around `size` always among them.
std::vector<size_t> sampledByteCountsUpTo(size_t size, size_t count);

// For each limit, a save during which the disk is full once the file reaches
// `limit` bytes: it must fail and leave the old file with no temporary while the
// new content does not fit, and succeed with the new content once it does.
void saveWithDiskFullAt(SaveUnderTest& save, const std::vector<size_t>& limits);

// For each limit, a child process that saves and is killed the moment its writes
// reach `limit` bytes: the old file stays, and the temporary it was writing, with
// exactly `limit` bytes, is the only thing left beside it.
void killSaveAtByteCounts(SaveUnderTest& save, const std::vector<size_t>& limits);

// One such kill, whose temporary is left in place.
void killSaveAtByteCount(SaveUnderTest& save, size_t limit);

struct KillTally {
  std::chrono::microseconds saveTime{};  // one undisturbed save, measured first
  int keptOld = 0;
  int madeNew = 0;
  int leftTemporary = 0;
};

// `attempts` child processes that save and are killed after delays spread evenly
// over the measured duration of a save and a little past it, so that some die while
// the bytes are built, some while they are written or flushed, some around the
// rename and some after it: every one leaves the old file or the new one complete.
KillTally killSaveAtSpreadTimes(SaveUnderTest& save, int attempts);

}  // namespace mixotron::testing
