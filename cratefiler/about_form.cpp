#include "cratefiler/about_form.h"

#include <QFrame>
#include <QLabel>

#include "cratefiler/look.h"
#include "cratefiler/main_form.h"
#include "cratefiler/texts.h"

namespace mixotron::cratefiler {

namespace {

// Client area of a 236 by 168 dialog.
constexpr QSize kClientSize(230, 141);

QLabel* makeText(QWidget* parent, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(place);
  return label;
}

}  // namespace

AboutForm::AboutForm(MainForm& mainForm)
    : QDialog(&mainForm, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint),
      mainForm_(mainForm) {
  setWindowTitle(QStringLiteral("About..."));
  setFixedSize(kClientSize);

  Label2 = makeText(this,
                    QStringLiteral("The Cratefiler helps you build a database of your mp3 files "
                                   "on your hard drives and CDs"),
                    QRect(8, 8, 209, 41));
  Label1 = makeText(this, QStringLiteral("Just click on \"Scan CD\" for each new drive or CD."),
                    QRect(8, 54, 209, 33));

  // An etched line along the top of its place, as a bevel draws it.
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(16, 92, 193, 2);

  Label4 = makeText(this, QStringLiteral("No files in the database"), QRect(8, 116, 209, 16));
}

void AboutForm::FormShow() {
  const std::string text = databaseFilesText(mainForm_.database().count());
  Label4->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void AboutForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  if (!centred_) {
    centreOnScreen(*this);
    centred_ = true;
  }
}

}  // namespace mixotron::cratefiler
