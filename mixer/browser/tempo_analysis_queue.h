#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mixotron {

// Which listed tracks the background tempo analysis takes next: the order the
// browser wants them in (replaced whenever a view changes or scrolls), less every
// track already taken in this run. A track is taken once: whatever its analysis
// gave (a tempo, none, a file that cannot be read, a tempo it already had), it is
// not handed out again until the program restarts.
//
// Not thread-safe: its owner holds a lock around every call.
class TempoAnalysisQueue {
 public:
  // What became of a track once taken.
  enum class Outcome {
    Taken,     // handed out, its analysis not finished
    Measured,  // a tempo was found and stored
    NoTempo,   // read to the end, no tempo found
    Failed,    // could not be read; not tried again
    Skipped,   // it had a tempo already (measured, analysed or fixed by hand)
  };

  // The tracks wanted, most wanted first; a path may appear more than once.
  void setOrder(std::vector<std::string> paths);
  // The next wanted track never taken before, now taken; none when all are.
  std::optional<std::string> take();
  // Records what the analysis of a taken track gave.
  void finish(const std::string& path, Outcome outcome);

  // Outcome::Taken for a track in flight; none for one never taken.
  std::optional<Outcome> outcomeOf(const std::string& path) const;
  // How many tracks have this outcome.
  size_t count(Outcome outcome) const;
  // Every wanted track has been taken.
  bool drained() const;

 private:
  std::vector<std::string> order_;
  size_t next_ = 0;  // order_ before it holds only taken tracks
  std::unordered_map<std::string, Outcome> taken_;
};

}  // namespace mixotron
