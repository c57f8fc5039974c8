#include "cratefiler/program.h"

#include <QApplication>

#include <string>

#include "cratefiler/asker.h"
#include "cratefiler/main_form.h"
#include "cratefiler/music_database.h"

namespace mixotron::cratefiler {

int runCratefiler(VolumeSource& volumes, Asker& asker) {
  QCoreApplication::setApplicationName(QStringLiteral("Cratefiler"));

  MusicDatabase database;
  std::string error;
  if (!database.open(&error)) {
    asker.tell(nullptr, QMessageBox::Critical, QStringLiteral("Error"),
               QStringLiteral("The music database cannot be read, so Cratefiler stops here "
                              "and leaves the file as it is.\n%1")
                   .arg(QString::fromUtf8(error.data(), static_cast<qsizetype>(error.size()))));
    return 1;
  }

  MainForm mainForm(std::move(database), volumes, asker);
  mainForm.show();
  return QApplication::exec();
}

}  // namespace mixotron::cratefiler
