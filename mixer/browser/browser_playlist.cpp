// Browser: saving and loading playlist files through the file dialogs.
#include "mixer/browser/browser.h"

#include "mixer/app/dialogs.h"
#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"

#include <QFile>

namespace mixotron {

void Browser::savePlaylist() {
  FileDialogRequest request;
  request.owner = app_.mainWindow ? app_.mainWindow->dialogParent() : nullptr;
  request.title = QStringLiteral("Save a Playlist");
  request.filter = QStringLiteral("Playlist (*.m3u)");
  request.defaultSuffix = QStringLiteral("m3u");
  request.save = true;
  const QString chosen = app_.fileDialog(request);
  // A cancelled dialog or a file that cannot be written changes nothing.
  if (!chosen.isEmpty() && lists_) lists_->savePlaylist(QFile::encodeName(chosen).toStdString());
  // The full-screen picture may have been covered by the dialog.
  setView(view);
}

void Browser::loadPlaylist() {
  FileDialogRequest request;
  request.owner = app_.mainWindow ? app_.mainWindow->dialogParent() : nullptr;
  request.title = QStringLiteral("Open a Playlist");
  request.filter = QStringLiteral("Playlist (*.m3u *.pls)");
  const QString chosen = app_.fileDialog(request);
  if (!chosen.isEmpty() && lists_) lists_->appendPlaylistFile(QFile::encodeName(chosen).toStdString());
  setView(view);
}

}  // namespace mixotron
