/*
 * Checks that a save leaves either the old bytes or the complete new bytes at its path, never a
 * mix. It interrupts the save in two ways: a file size cap during save() in this process, or the
 * death of a forked child that saves, killed once a write meets an RLIMIT_FSIZE cap or after a
 * timed delay. Every attempt restores oldBytes, snapshots the folder's names, runs prepare() and
 * save(), then compares the content and the names; only names that temporariesBeside matches may
 * be new. recordOldAndNewContent must run first, because every probe compares against the oldBytes
 * and newBytes it sets.
 */
#include "tests/crash_safety/save_probe.h"

#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <set>
#include <thread>

namespace mixotron::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Read in one piece: the probes read megabytes hundreds of times.
std::string contentOf(const fs::path& path) {
  // Opening at the end makes tellg the file's size, so the string is allocated once and filled by
  // one read. A missing file reads as a marker text rather than as empty, so it is not mistaken
  // for an empty file.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "<no file>";
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void putBack(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A failed ASSERT here returns only from putBack; the caller goes on, and HasFailure in the
  // probe loops stops them.
  ASSERT_TRUE(out) << "cannot restore " << path;
}

// Most attempts leave the old file as it was: only the others cost a rewrite.
void restoreOldContent(const SaveUnderTest& save) {
  // Compares before writing, so an attempt that left the old file untouched costs a read and no
  // write.
  if (contentOf(save.file()) != save.oldBytes) putBack(save.file(), save.oldBytes);
}

std::set<std::string> namesBeside(const fs::path& file) {
  std::set<std::string> names;
  // Lists the whole folder, so a stray file of any name made by a save shows up when the before
  // and after sets are compared.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void removeTemporariesBeside(const fs::path& file) {
  for (const fs::path& temporary : temporariesBeside(file)) fs::remove(temporary);
}

size_t firstDifference(const std::string& a, const std::string& b) {
  // Passing both ends stops the comparison at the shorter string: "abc" against "abd" gives 2, and
  // "ab" against "abc" gives 2, the length of the shorter one.
  const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<size_t>(mismatch.first - a.begin());
}

// The files are megabytes long: a failure says where the content parts from each
// expectation instead of printing it.
std::string describeContent(const std::string& content, const SaveUnderTest& save) {
  return "the file holds " + std::to_string(content.size()) + " bytes; the old content (" +
         std::to_string(save.oldBytes.size()) + " bytes) differs from byte " +
         std::to_string(firstDifference(content, save.oldBytes)) + ", the new content (" +
         std::to_string(save.newBytes.size()) + " bytes) from byte " +
         std::to_string(firstDifference(content, save.newBytes));
}

void expectContent(const SaveUnderTest& save, const std::string& expected, const char* which) {
  const std::string content = contentOf(save.file());
  // EXPECT_TRUE on a comparison rather than EXPECT_EQ, so a failure prints the sizes and offsets
  // instead of megabytes of bytes.
  EXPECT_TRUE(content == expected) << "expected the " << which << " content: "
                                   << describeContent(content, save);
}

struct ChildEnd {
  bool killed = false;
  int exitCode = 0;
  Clock::duration savingTime{};  // from the start of save() to the child's end
};

ChildEnd waitForChild(pid_t child) {
  int status = 0;
  // Retries while a signal interrupts the wait, so the status always belongs to the reaped child.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ChildEnd end;
  // Only SIGKILL counts as killed. Death by any other signal shows up as exitCode holding the
  // negated signal number.
  end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return end;
}

[[noreturn]] void saveAndExit(SaveUnderTest& save) {
  // _exit skips destructors and atexit handlers, so the child's copies of the test's objects and
  // of gtest state run no cleanup. A save with no result exits 0 like a success, and a failed save
  // exits 3.
  const std::optional<bool> saved = save.save();
  ::_exit(saved.value_or(true) ? 0 : 3);
}

// Turns SIGXFSZ into a SIGKILL that cannot be caught, so waitForChild reports the child as killed.
void killOnSignal(int) { ::raise(SIGKILL); }

// From now on the write that would take a file past `limit` bytes ends this process
// as abruptly as a power cut would, after the bytes below the limit went through.
void dieWhenAFileReaches(size_t limit) {
  // The handler is installed before the cap is lowered, so the first write that meets the cap
  // already ends the process. Only the soft limit changes.
  struct sigaction action {};
  action.sa_handler = killOnSignal;
  ::sigaction(SIGXFSZ, &action, nullptr);
  rlimit fileSize{};
  ::getrlimit(RLIMIT_FSIZE, &fileSize);
  fileSize.rlim_cur = limit;
  ::setrlimit(RLIMIT_FSIZE, &fileSize);
}

// A child that prepares and saves, killed `killAfter` after it starts the save.
ChildEnd saveInAChildKilledAfter(SaveUnderTest& save, std::optional<Clock::duration> killAfter) {
  // The pipe makes the parent start its clock only after the child's prepare() is done, so delays
  // and savingTime cover save() alone.
  int ready[2];
  if (::pipe(ready) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork";
    ::close(ready[0]);
    ::close(ready[1]);
    return {};
  }
  if (child == 0) {
    ::close(ready[0]);
    save.prepare();
    const char go = 'g';
    // Exits with 4 if the handshake byte cannot be written, so the parent's read sees no byte and
    // reports the child as not started.
    if (::write(ready[1], &go, 1) != 1) ::_exit(4);
    saveAndExit(save);
  }
  ::close(ready[1]);
  char go = 0;
  // The parent closed its own write end above. That is why this read gets end of file, instead of
  // blocking forever, when the child dies before writing.
  const bool started = ::read(ready[0], &go, 1) == 1;
  const Clock::time_point start = Clock::now();
  ::close(ready[0]);
  EXPECT_TRUE(started) << "the child died before its save";
  // With no delay the child is left to finish, which is how the undisturbed save is timed.
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    ::kill(child, SIGKILL);
  }
  ChildEnd end = waitForChild(child);
  // Measured from the handshake to the reaping, so it includes the sleep and the kill as well as
  // the save.
  end.savingTime = Clock::now() - start;
  return end;
}

}  // namespace

// The order matters: oldBytes is read before prepare() changes anything, and finish() runs before
// newBytes is read, so whatever a destructor does is settled first.
void recordOldAndNewContent(SaveUnderTest& save) {
  const fs::path file = save.file();
  save.oldBytes = contentOf(file);
  save.prepare();
  EXPECT_TRUE(save.save().value_or(true)) << "an undisturbed save failed";
  save.finish();
  save.newBytes = contentOf(file);
  EXPECT_NE(save.oldBytes, save.newBytes) << "the save must change the file";
  // An undisturbed save must leave no temporary, or every later comparison of folder names would
  // start off wrong.
  EXPECT_TRUE(temporariesBeside(file).empty());
  putBack(file, save.oldBytes);
}

std::vector<fs::path> temporariesBeside(const fs::path& file) {
  // For "in place.txt" a temporary name is 12 + 1 + 16 + 1 = 30 characters long, so the cheap
  // length test rejects most names before their digits are scanned.
  const std::string prefix = file.filename().string() + ".";
  const size_t hexDigits = 16;
  std::vector<fs::path> found;
  for (const std::string& name : namesBeside(file)) {
    if (name.size() != prefix.size() + hexDigits + 1 || !name.starts_with(prefix) ||
        name.back() != '~') {
      continue;
    }
    const auto digits = name.begin() + static_cast<std::ptrdiff_t>(prefix.size());
    if (std::all_of(digits, name.end() - 1, [](char c) { return std::isxdigit(c) != 0; })) {
      found.push_back(file.parent_path() / name);
    }
  }
  return found;
}

std::vector<size_t> everyByteCountUpTo(size_t size) {
  // Holds size + 2 counts: for size 3 it is {0,1,2,3,4}, the last one leaving a byte to spare.
  std::vector<size_t> counts(size + 2);
  for (size_t count = 0; count < counts.size(); ++count) counts[count] = count;
  return counts;
}

std::vector<size_t> sampledByteCountsUpTo(size_t size, size_t count) {
  if (size < count) return everyByteCountUpTo(size);
  // The set removes duplicates and sorts. For size 1000 and count 200 it holds 0, 1, 999, 1000 and
  // 1001 plus the 199 multiples of 5 from 5 to 995, which makes 204 limits.
  std::set<size_t> counts = {0, 1, size - 1, size, size + 1};
  for (size_t i = 1; i < count; ++i) counts.insert(size * i / count);
  return {counts.begin(), counts.end()};
}

void saveWithDiskFullAt(SaveUnderTest& save, const std::vector<size_t>& limits) {
  const fs::path file = save.file();
  for (size_t limit : limits) {
    SCOPED_TRACE("disk full at " + std::to_string(limit) + " bytes");
    restoreOldContent(save);
    const std::set<std::string> namesBefore = namesBeside(file);
    save.prepare();
    std::optional<bool> saved;
    {
      // The cap is held only around save(), so restoring, reading and finish() work without it.
      FileSizeLimit diskFull(limit);
      saved = save.save();
    }
    // With 32 new bytes, a limit of 31 must fail and keep the old file, and a limit of 32 must
    // succeed.
    const bool fits = limit >= save.newBytes.size();
    // A save that reports no result is judged by the file it leaves alone.
    if (saved) {
      EXPECT_EQ(*saved, fits);
    }
    expectContent(save, fits ? save.newBytes : save.oldBytes, fits ? "new" : "old");
    EXPECT_EQ(namesBeside(file), namesBefore) << "a failed save must leave nothing behind";
    save.finish();
    // Stops at the first failing limit, so one fault does not repeat over hundreds of limits.
    if (::testing::Test::HasFailure()) return;
  }
}

void killSaveAtByteCount(SaveUnderTest& save, size_t limit) {
  const fs::path file = save.file();
  restoreOldContent(save);
  const std::set<std::string> namesBefore = namesBeside(file);
  const pid_t child = ::fork();
  // A failed ASSERT returns from this function; the loop in killSaveAtByteCounts then stops
  // because HasFailure is set.
  ASSERT_GE(child, 0) << "cannot fork";
  if (child == 0) {
    save.prepare();
    // The cap is set after prepare(), so only the writes of save() count toward it.
    dieWhenAFileReaches(limit);
    saveAndExit(save);
  }
  const ChildEnd end = waitForChild(child);
  const std::vector<fs::path> temporaries = temporariesBeside(file);
  if (limit < save.newBytes.size()) {
    EXPECT_TRUE(end.killed) << "the child ended with " << end.exitCode;
    expectContent(save, save.oldBytes, "old");
    EXPECT_EQ(temporaries.size(), 1u);
    std::set<std::string> namesAfter = namesBeside(file);
    for (const fs::path& temporary : temporaries) {
      // The temporary must hold exactly `limit` bytes, which shows that the kill came from the cap
      // and not from some earlier exit.
      EXPECT_EQ(fs::file_size(temporary), limit) << "the kill must land mid-write";
      namesAfter.erase(temporary.filename().string());
    }
    EXPECT_EQ(namesAfter, namesBefore);
  } else {
    EXPECT_EQ(end.exitCode, 0);
    expectContent(save, save.newBytes, "new");
    EXPECT_EQ(namesBeside(file), namesBefore);
  }
}

void killSaveAtByteCounts(SaveUnderTest& save, const std::vector<size_t>& limits) {
  for (size_t limit : limits) {
    SCOPED_TRACE("killed at byte " + std::to_string(limit));
    killSaveAtByteCount(save, limit);
    // Clears the temporary so the next limit starts from the same folder names.
    removeTemporariesBeside(save.file());
    if (::testing::Test::HasFailure()) return;
  }
}

KillTally killSaveAtSpreadTimes(SaveUnderTest& save, int attempts) {
  const fs::path file = save.file();
  KillTally tally;
  restoreOldContent(save);
  const ChildEnd undisturbed = saveInAChildKilledAfter(save, std::nullopt);
  EXPECT_EQ(undisturbed.exitCode, 0);
  expectContent(save, save.newBytes, "new");
  tally.saveTime = std::chrono::duration_cast<std::chrono::microseconds>(undisturbed.savingTime);

  for (int attempt = 0; attempt < attempts; ++attempt) {
    // With 10 attempts and an 800 us save, 800 × 5/4 is 1000, so the delays are 0, 111, 222 and so
    // on up to 1000 us. The max keeps a single attempt from dividing by zero.
    const auto delay = undisturbed.savingTime * 5 / 4 * attempt / std::max(attempts - 1, 1);
    SCOPED_TRACE("killed after " +
                 std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) +
                 " us");
    restoreOldContent(save);
    const std::set<std::string> namesBefore = namesBeside(file);
    const ChildEnd end = saveInAChildKilledAfter(save, delay);
    const std::string content = contentOf(file);
    const std::vector<fs::path> temporaries = temporariesBeside(file);
    std::set<std::string> namesAfter = namesBeside(file);
    for (const fs::path& temporary : temporaries) namesAfter.erase(temporary.filename().string());
    EXPECT_EQ(namesAfter, namesBefore);

    // New content counts as a completed save, so no temporary may be left with it.
    if (content == save.newBytes) {
      ++tally.madeNew;
      EXPECT_TRUE(temporaries.empty()) << "the temporary is renamed into place";
    } else {
      // Any other content must equal the old bytes exactly, and only a kill can explain a save
      // that never completed.
      EXPECT_TRUE(content == save.oldBytes) << describeContent(content, save);
      EXPECT_TRUE(end.killed) << "a save that ended by itself must leave the new content";
      EXPECT_LE(temporaries.size(), 1u);
      ++tally.keptOld;
    }
    if (!temporaries.empty()) ++tally.leftTemporary;
    removeTemporariesBeside(file);
    if (::testing::Test::HasFailure()) break;
  }
  return tally;
}

}  // namespace mixotron::testing
