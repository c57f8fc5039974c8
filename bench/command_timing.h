#pragma once

// Timing the peer commands a benchmark measures itself against (`ls`, `grep`,
// `find`): each prints one number, which the benchmark checks against its own.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace mixotron::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The quickest of `runs` runs of `work`, in seconds.
template <typename Work>
double bestOf(int runs, Work work) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    work();
    best = std::min(best, secondsSince(start));
  }
  return best;
}

// `text` as one word for sh, whatever it holds.
inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct CommandRun {
  double seconds = 1e30;
  long long number = -1;  // the number the command printed; -1 when it failed
};

// Runs a shell command that prints one number, timing it from start to end.
// Exit status 1 counts as success: grep says so when nothing matched.
inline CommandRun runCommand(const std::string& command) {
  CommandRun run;
  const Clock::time_point start = Clock::now();
  FILE* output = popen(command.c_str(), "r");
  if (!output) return run;
  long long number = -1;
  const bool read = std::fscanf(output, "%lld", &number) == 1;
  const int status = pclose(output);
  run.seconds = secondsSince(start);
  if (read && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1) run.number = number;
  return run;
}

// The quickest of `runs` runs of the command, with the number it printed.
inline CommandRun bestRunOf(const std::string& command, int runs) {
  CommandRun best;
  for (int run = 0; run < runs; ++run) {
    const CommandRun next = runCommand(command);
    if (next.number < 0) return next;
    best.number = next.number;
    best.seconds = std::min(best.seconds, next.seconds);
  }
  return best;
}

// `grep -c -i -F` of a mask over a file. LC_ALL=C: grep folds ASCII letters only,
// as the database search does.
inline std::string grepCountCommand(const std::string& mask, const std::filesystem::path& file) {
  return "LC_ALL=C grep -c -i -F -e " + shellQuoted(mask) + " " + shellQuoted(file.string());
}

}  // namespace mixotron::bench
