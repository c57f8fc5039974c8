#pragma once

// A JACK server with the dummy back-end, started and stopped by a test or a
// benchmark, under a name of its own so that runs side by side never meet. Clients
// of this process find it through JACK_DEFAULT_SERVER, which it sets while it runs.
#include <jack/jack.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mixotron::testing {

class JackDummyServer {
 public:
  // Starts jackd and waits until a client can connect (at most `waitMs`); running()
  // says whether it came up, and the log file what jackd said.
  JackDummyServer(const std::filesystem::path& folder, int periodFrames, int waitMs = 10000)
      : log_(folder / "jackd.log") {
    static int serial = 0;
    name_ = "mixotron-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const char* previous = std::getenv("JACK_DEFAULT_SERVER");
    if (previous) previousServer_ = previous;
    hadPrevious_ = previous != nullptr;
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    const std::string period = std::to_string(periodFrames);
    // Synchronous mode: on a busy machine without real-time scheduling a client
    // often misses its cycle, and the asynchronous server then drops what that
    // client wrote in it (MIDI included); the synchronous one waits for it.
    std::vector<std::string> args{"jackd", "-n", name_, "-S", "--no-realtime", "-d", "dummy", "-r", "44100", "-p", period};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, "jackd", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) running_ = waitUntilUp(waitMs);
  }

  ~JackDummyServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      for (int i = 0; i < 300 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (hadPrevious_) {
      ::setenv("JACK_DEFAULT_SERVER", previousServer_.c_str(), 1);
    } else {
      ::unsetenv("JACK_DEFAULT_SERVER");
    }
  }

  JackDummyServer(const JackDummyServer&) = delete;
  JackDummyServer& operator=(const JackDummyServer&) = delete;

  bool running() const { return running_; }
  const std::filesystem::path& log() const { return log_; }

 private:
  static void quiet(const char*) {}

  bool waitUntilUp(int waitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;  // jackd gave up
        return false;
      }
      jack_status_t status{};
      if (jack_client_t* client = jack_client_open("probe", JackNoStartServer, &status)) {
        jack_client_close(client);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::filesystem::path log_;
  std::string name_;
  std::string previousServer_;
  bool hadPrevious_ = false;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace mixotron::testing
