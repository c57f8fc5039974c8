/*
 * Hands out each path at most once per run. take walks order_ with a cursor and claims a path by
 * inserting it into taken_ as Taken, and finish later overwrites that outcome. setOrder replaces
 * the order and rewinds the cursor but keeps taken_, so claimed paths are skipped in any new
 * order.
 */
#include "mixer/browser/tempo_analysis_queue.h"

#include <algorithm>
#include <utility>

namespace mixotron {

void TempoAnalysisQueue::setOrder(std::vector<std::string> paths) {
  order_ = std::move(paths);
  next_ = 0;
}

std::optional<std::string> TempoAnalysisQueue::take() {
  // Each setOrder costs one pass at most: the cursor only moves on.
  for (; next_ < order_.size(); ++next_) {
    const std::string& path = order_[next_];
    // emplace fails for a path already claimed, including a repeat earlier in the same order, so
    // that path is passed over.
    if (taken_.emplace(path, Outcome::Taken).second) return order_[next_++];
  }
  return std::nullopt;
}

void TempoAnalysisQueue::finish(const std::string& path, Outcome outcome) {
  // operator[] records a path even when it was never taken.
  taken_[path] = outcome;
}

std::optional<TempoAnalysisQueue::Outcome> TempoAnalysisQueue::outcomeOf(
    const std::string& path) const {
  const auto found = taken_.find(path);
  if (found == taken_.end()) return std::nullopt;
  return found->second;
}

size_t TempoAnalysisQueue::count(Outcome outcome) const {
  return static_cast<size_t>(std::count_if(taken_.begin(), taken_.end(),
                                           [outcome](const auto& item) { return item.second == outcome; }));
}

bool TempoAnalysisQueue::drained() const {
  for (size_t i = next_; i < order_.size(); ++i) {
    if (!taken_.contains(order_[i])) return false;
  }
  return true;
}

}  // namespace mixotron
