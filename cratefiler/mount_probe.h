#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mixotron::cratefiler {

// Asks whether mount points open as folders without ever waiting on one that
// does not answer: a network share whose server went away can block whoever
// touches it for minutes. Each test runs on a thread of its own; the caller waits
// at most the timeout for all of them together. A test still blocked from an
// earlier call is not started again: its mount point stays unanswered until that
// test returns.
class MountProbe {
 public:
  // True when the folder opens as a folder. It may block; it runs on its own
  // thread and must not touch anything the caller could destroy meanwhile.
  using FolderTest = std::function<bool(const std::string& folder)>;

  enum class Answer { folder, notFolder, noAnswer };

  static constexpr std::chrono::milliseconds kDefaultTimeout{1000};

  explicit MountProbe(FolderTest test = opensAsFolder,
                      std::chrono::milliseconds timeout = kDefaultTimeout);

  // One answer per folder, in the same order; noAnswer for the folders whose test
  // did not return within the timeout.
  std::vector<Answer> probe(const std::vector<std::string>& folders);

  // The system's test: open(2) with O_DIRECTORY.
  static bool opensAsFolder(const std::string& folder);

 private:
  struct Shared;
  FolderTest test_;
  std::chrono::milliseconds timeout_;
  // Shared with the threads, which may outlive this object.
  std::shared_ptr<Shared> shared_;
};

}  // namespace mixotron::cratefiler
