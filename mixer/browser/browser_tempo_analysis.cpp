/*
 * Keeps the background tempo analysis ordered by what the browser's lists show, and feeds its
 * measured tempos back into the lists. Scrolling, model changes, and a view being shown, hidden or
 * resized all restart one single-shot 100 ms timer. When the timer fires, reorder gathers each
 * list's row count, visible rows, shown flag and per-row path, and hands analysisOrder's result to
 * the analysis. Results are queued onto the watcher so that showTempo runs on its thread, and
 * destruction stops the analysis first.
 */
#include "mixer/browser/browser_tempo_analysis.h"

#include "mixer/browser/browser.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/browser/database_text.h"
#include "mixer/browser/tempo_analysis_rows.h"
#include "mixer/browser/track_order.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <vector>

namespace mixotron {

namespace {

// A list scrolled or changed waits this long for the next change before the order
// is made again.
constexpr int kReorderDelayMs = 100;
// Rows taken as on screen when the view cannot tell (it was never laid out).
constexpr size_t kUnknownPageRows = 100;

// The rows [first, end) that `view` shows of its `rows`.
std::pair<size_t, size_t> visibleRows(const BrowserListView& view, size_t rows) {
  if (rows == 0) return {0, 0};
  // One pixel in from the top and two up from the bottom of the viewport find the first and last
  // rows that are even partly on screen.
  const QModelIndex top = view.indexAt(QPoint(1, 1));
  const size_t first = top.isValid() ? static_cast<size_t>(top.row()) : 0;
  const QModelIndex bottom = view.indexAt(QPoint(1, view.viewport()->height() - 2));
  // When no row lies at the bottom, the end falls back to first plus 100, clamped to the row
  // count: with 30 rows starting at 0, the end is 30.
  const size_t end = bottom.isValid() ? static_cast<size_t>(bottom.row()) + 1
                                      : std::min(rows, first + kUnknownPageRows);
  return {first, std::max(first, end)};
}

ListedRows rowsOfView(const BrowserListView* view, size_t rows,
                      std::function<std::string(size_t)> pathOf) {
  ListedRows listed;
  listed.rows = rows;
  listed.pathOf = std::move(pathOf);
  // Without a view, only the row count and the paths are filled in.
  if (view) {
    std::tie(listed.firstVisible, listed.endVisible) = visibleRows(*view, rows);
    listed.shown = view->isVisible();
  }
  return listed;
}

ListedRows rowsOfTracks(const BrowserListView* view, const TrackList& list) {
  return rowsOfView(view, list.size(), [&list](size_t row) {
    const TrackEntry& entry = list.entry(row);
    return entry.status == TRACK_PLAYLIST ? std::string() : entry.path;
  });
}

}  // namespace

// Posted results land on it; it tells of views shown, hidden or resized.
class BrowserTempoAnalysis::Watcher : public QObject {
 public:
  explicit Watcher(QTimer& reorderTimer) : reorderTimer_(reorderTimer) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Returning the base result leaves the event to the view; the watcher only notes it.
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Resize) reorderTimer_.start();
    return QObject::eventFilter(watched, event);
  }

 private:
  QTimer& reorderTimer_;
};

BrowserTempoAnalysis::BrowserTempoAnalysis(Browser& browser, TrackInfoCache& cache, TempoRange range)
    : browser_(browser), watcher_(std::make_unique<Watcher>(reorderTimer_)) {
  reorderTimer_.setSingleShot(true);
  reorderTimer_.setInterval(kReorderDelayMs);
  // With the watcher as context, the slot goes away with the watcher.
  QObject::connect(&reorderTimer_, &QTimer::timeout, watcher_.get(), [this] { reorder(); });
  BackgroundTempoAnalysis::Options options;
  options.range = range;
  QObject* receiver = watcher_.get();
  analysis_ = std::make_unique<BackgroundTempoAnalysis>(
      cache, options, [this, receiver](const std::string& path, float bpm) {
        // The path is copied into the queued call, and showTempo then runs on the watcher's thread
        // rather than on the analysis's.
        QMetaObject::invokeMethod(receiver, [this, path, bpm] { showTempo(path, bpm); },
                                  Qt::QueuedConnection);
      });
  for (BrowserListView* view : {browser_.fileListView, browser_.playlistView, browser_.resultsView}) {
    if (view) watch(view);
  }
  // Orders the analysis once at the start, before any scroll or change.
  reorderTimer_.start();
}

BrowserTempoAnalysis::~BrowserTempoAnalysis() {
  // No result may be posted to the watcher once it is gone.
  analysis_->stop();
  reorderTimer_.stop();
}

void BrowserTempoAnalysis::watch(BrowserListView* view) {
  QTimer* timer = &reorderTimer_;
  const auto later = [timer] { timer->start(); };
  QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, watcher_.get(), later);
  QAbstractItemModel* model = view->model();
  // Only the model present now is watched; a view without one gets only the scroll and event
  // watch.
  if (model) {
    QObject::connect(model, &QAbstractItemModel::rowsInserted, watcher_.get(), later);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, watcher_.get(), later);
    QObject::connect(model, &QAbstractItemModel::modelReset, watcher_.get(), later);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, watcher_.get(), later);
  }
  view->installEventFilter(watcher_.get());
}

void BrowserTempoAnalysis::reorder() {
  std::vector<ListedRows> lists;
  lists.push_back(rowsOfTracks(browser_.fileListView, browser_.fileList));
  lists.push_back(rowsOfTracks(browser_.playlistView, browser_.playlist));
  const std::vector<std::string_view>& results = browser_.results;
  lists.push_back(rowsOfView(browser_.resultsView, results.size(), [&results](size_t row) {
    return std::string(splitDatabaseLine(results[row]).path);
  }));
  // The lists go in this order: file list, playlist, results.
  analysis_->setOrder(analysisOrder(lists));
}

// The database results show no tempo: their measured tempos wait in the cache for
// the file list and the decks.
void BrowserTempoAnalysis::showTempo(const std::string& path, float bpm) {
  // Only a change to the file list can call for a new sort.
  if (setMeasuredTempo(browser_.fileList, path, bpm)) {
    const int key = browser_.fileSortKey;
    // Both directions of the tempo column give remainder 2, so a file list sorted by tempo either
    // way is sorted again.
    if (key >= 0 && key % kSortReversed == 2) {
      browser_.fileList.sort(
          [key](const TrackEntry& a, const TrackEntry& b) { return compareFileEntries(a, b, key); });
    }
  }
  setMeasuredTempo(browser_.playlist, path, bpm);
  setMeasuredTempo(browser_.history, path, bpm);
}

}  // namespace mixotron
