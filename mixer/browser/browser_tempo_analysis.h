#pragma once

#include "mixer/browser/background_tempo_analysis.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

namespace mixotron {

class Browser;
class BrowserListView;
class TrackInfoCache;

// The browser's side of the background tempo analysis: hands the analysis the
// tracks of the file list, the playlist and the search results, the rows on screen
// first, again whenever a list scrolls, changes or a view shows or hides it; and
// brings each measured tempo into the lists' Bpm cells on the user-interface
// thread, sorting the file list again when it is ordered by tempo.
//
// User-interface thread only; the analysis's own thread only posts its results.
class BrowserTempoAnalysis {
 public:
  BrowserTempoAnalysis(Browser& browser, TrackInfoCache& cache, TempoRange range);
  // Stops the analysis (at once, even in the middle of a track) before the lists go.
  ~BrowserTempoAnalysis();
  BrowserTempoAnalysis(const BrowserTempoAnalysis&) = delete;
  BrowserTempoAnalysis& operator=(const BrowserTempoAnalysis&) = delete;

  BackgroundTempoAnalysis& analysis() { return *analysis_; }

 private:
  class Watcher;

  void watch(BrowserListView* view);
  void reorder();
  void showTempo(const std::string& path, float bpm);

  Browser& browser_;
  // Receives the posted results and the views' events; the results still posted
  // when it goes are dropped with it.
  std::unique_ptr<Watcher> watcher_;
  // Gathers a burst of scrolling and list changes into one new order.
  QTimer reorderTimer_;
  std::unique_ptr<BackgroundTempoAnalysis> analysis_;
};

}  // namespace mixotron
