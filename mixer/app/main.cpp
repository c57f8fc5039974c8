// mixotron: the DJ mixer.
#include "mixer/app/message_box_dialogs.h"
#include "mixer/app/program_entry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Mixotron"));
  mixotron::MessageBoxDialogs dialogs;
  return mixotron::runMixotron(dialogs);
}
