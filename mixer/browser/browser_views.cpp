// Browser: switching views, and the column and band widths each view keeps.
#include "mixer/browser/browser.h"

#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/screen/display.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>

#include <algorithm>

namespace mixotron {

void Browser::setView(int newView) {
  if (view == VIEW_MIXER) {
    // The display thread must stop drawing there before the controls cover it;
    // the window then erases the panel's place to the button face.
    if (app_.display) app_.display->pauseRefresh();
    if (app_.mainWindow) {
      app_.mainWindow->update(kPanelRect.left, kPanelRect.top, kPanelRect.width(), kPanelRect.height());
    }
  }
  if (controlsBuilt_ && (view == VIEW_FILES || view == VIEW_PLAYLIST)) saveFileListWidths();
  const int oldView = view;
  view = newView;
  if (controlsBuilt_) {
    showControlsOf(oldView, false);
    if (newView == VIEW_FILES || newView == VIEW_PLAYLIST) {
      if (rebar) {
        setBandWidths(newView);
      } else {
        placeFilesWithoutRebar(newView);
      }
      restoreFileListWidths(newView == VIEW_FILES ? kFileColumnsView1 : kFileColumnsView2);
    }
    if (newView == VIEW_PLAYLIST && app_.mixTimerActive) mixNowButton->setDown(true);
    showControlsOf(newView, true);
  }
  if (app_.display) {
    const bool running = newView == VIEW_MIXER && app_.appActive;
    app_.display->state.store(running ? DISPLAY_RUNNING : DISPLAY_IDLE, std::memory_order_release);
  }
  if (controlsBuilt_ && newView == VIEW_DATABASE) searchEdit->setFocus(Qt::OtherFocusReason);
}

std::vector<QWidget*> Browser::controlsOf(int v) const {
  std::vector<QWidget*> controls;
  auto filesAndTree = [&] {
    if (rebar) {
      controls.push_back(rebar);
    } else {
      controls.push_back(folderTree);
      controls.push_back(fileListView);
    }
    controls.push_back(fromDesktopButton);
    controls.push_back(fromFolderButton);
  };
  switch (v) {
    case VIEW_FILES:
      filesAndTree();
      break;
    case VIEW_PLAYLIST:
      filesAndTree();
      // With the bands, the playlist is band 2 of the rebar, shown by setBandWidths.
      if (!rebar) controls.push_back(playlistView);
      controls.insert(controls.end(), {autoMixBox, autoBpmBox, mixNowButton, longMixButton,
                                       shortMixButton, randomizeButton, removePlayedButton,
                                       savePlaylistButton, loadPlaylistButton});
      break;
    case VIEW_HISTORY:
      controls.push_back(historyView);
      break;
    case VIEW_DATABASE:
      controls.insert(controls.end(), {searchButton, searchEdit, matchCount, resultsView});
      break;
    case VIEW_HELP:
      controls.push_back(helpPicture);
      break;
    default:
      break;
  }
  return controls;
}

void Browser::showControlsOf(int v, bool shown) {
  for (QWidget* control : controlsOf(v)) {
    if (!control) continue;
    if (shown) {
      control->setAttribute(Qt::WA_ShowWithoutActivating);
      control->show();
    } else {
      control->hide();
    }
  }
}

// The bands: tree and file list in view 1, tree, file list and playlist in view 2.
// The splitter shares out its whole width, so the widths it shows are not read
// back; the widths set here, or those the DJ dragged the bands to, are kept.
void Browser::setBandWidths(int v) {
  auto& widths = app_.settings.bandWidths;
  if (v == VIEW_FILES) {
    bandWidthsShown_ = {widths[kBandsView1], widths[kBandsView1 + 1], 0};
    folderTree->show();
    fileListView->show();
    playlistView->hide();
  } else {
    bandWidthsShown_ = {widths[kBandsView2], widths[kBandsView2 + 1], widths[kBandsView2 + 2]};
    folderTree->show();
    fileListView->show();
    playlistView->show();
  }
  rebar->setSizes({bandWidthsShown_[0], bandWidthsShown_[1], bandWidthsShown_[2]});
}

void Browser::placeFilesWithoutRebar(int v) {
  if (v == VIEW_FILES) {
    folderTree->resize(kTreeWidthBeside, folderTree->height());
    fileListView->setGeometry(kFileListAloneRect.left, kFileListAloneRect.top,
                              kFileListAloneRect.width(), kFileListAloneRect.height());
  } else {
    folderTree->resize(kTreeWidthBesidePlaylist, folderTree->height());
    fileListView->setGeometry(kFileListBesidePlaylistRect.left, kFileListBesidePlaylistRect.top,
                              kFileListBesidePlaylistRect.width(),
                              kFileListBesidePlaylistRect.height());
  }
}

void Browser::saveFileListWidths() {
  const bool files = view == VIEW_FILES;
  saveColumnWidths(fileListView, files ? kFileColumnsView1 : kFileColumnsView2, 3);
  if (!rebar) return;
  const int first = files ? kBandsView1 : kBandsView2;
  const int bands = files ? 2 : 3;
  for (int band = 0; band < bands; ++band) {
    app_.settings.bandWidths[static_cast<size_t>(first + band)] =
        std::max(bandWidthsShown_[static_cast<size_t>(band)], kMinimumBandWidth);
  }
}

void Browser::restoreFileListWidths(int columnSlot) { setColumnWidths(fileListView, columnSlot, 3); }

// Widths travel as the low 16 bits, as the list controls always took them.
void Browser::setColumnWidths(BrowserListView* list, int firstSlot, int count) {
  for (int column = 0; column < count; ++column) {
    const int width = app_.settings.columnWidths[static_cast<size_t>(firstSlot + column)] & 0xFFFF;
    list->header()->resizeSection(column, width);
  }
}

void Browser::saveColumnWidths(BrowserListView* list, int firstSlot, int count) {
  for (int column = 0; column < count; ++column) {
    app_.settings.columnWidths[static_cast<size_t>(firstSlot + column)] =
        list->header()->sectionSize(column);
  }
}

}  // namespace mixotron
