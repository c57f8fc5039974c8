#include "cratefiler/mount_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace mixotron::cratefiler {

// The tests still running, and the answers of the current call. Guarded by
// `mutex`; `answered` is signalled whenever a test returns.
struct MountProbe::Shared {
  std::mutex mutex;
  std::condition_variable answered;
  std::set<std::string> running;
  // Answers of the call under way, keyed by folder; a test that returns after its
  // call gave up still clears `running` but its answer goes nowhere.
  std::vector<std::pair<std::string, Answer>> answers;
  unsigned call = 0;
};

MountProbe::MountProbe(FolderTest test, std::chrono::milliseconds timeout)
    : test_(std::move(test)), timeout_(timeout), shared_(std::make_shared<Shared>()) {}

bool MountProbe::opensAsFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::vector<MountProbe::Answer> MountProbe::probe(const std::vector<std::string>& folders) {
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  std::unique_lock lock(shared_->mutex);
  const unsigned call = ++shared_->call;
  shared_->answers.clear();
  std::size_t started = 0;
  for (const std::string& folder : folders) {
    if (!shared_->running.insert(folder).second) continue;  // still blocked from before
    try {
      std::thread([shared = shared_, test = test_, folder, call] {
        const Answer answer = test(folder) ? Answer::folder : Answer::notFolder;
        std::lock_guard guard(shared->mutex);
        shared->running.erase(folder);
        if (shared->call == call) shared->answers.emplace_back(folder, answer);
        shared->answered.notify_all();
      }).detach();
      ++started;
    } catch (const std::system_error&) {
      shared_->running.erase(folder);  // no thread to be had: this one stays unanswered
    }
  }
  shared_->answered.wait_until(lock, deadline, [&] { return shared_->answers.size() == started; });

  std::vector<Answer> result(folders.size(), Answer::noAnswer);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    for (const auto& [folder, answer] : shared_->answers) {
      if (folder == folders[i]) result[i] = answer;
    }
  }
  ++shared_->call;  // answers that come later belong to no call
  shared_->answers.clear();
  return result;
}

}  // namespace mixotron::cratefiler
