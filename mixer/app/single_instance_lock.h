#pragma once

#include <QLockFile>

#include <memory>

namespace mixotron {

// Only one mixer runs at a time: it holds the lock file MIXOTRON in the user's
// runtime folder ($XDG_RUNTIME_DIR, else the temporary folder) while it runs. A
// lock left behind by a crashed mixer is recognised by its dead process and taken
// over.
class SingleInstanceLock {
 public:
  static constexpr const char* kLockName = "MIXOTRON";

  // The lock file's path for the current environment.
  static QString lockPath();

  // True when this process now holds the lock; false when another mixer runs.
  bool acquire();

 private:
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace mixotron
