#include "cratefiler/cd_delete_form.h"

#include <QEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "cratefiler/asker.h"
#include "cratefiler/disc_edits.h"
#include "cratefiler/look.h"
#include "cratefiler/main_form.h"
#include "cratefiler/texts.h"

namespace mixotron::cratefiler {

namespace {

// Client area of a 156 by 300 tool window.
constexpr QSize kClientSize(148, 278);
constexpr int kItemHeight = 13;

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CDDeleteForm::CDDeleteForm(MainForm& mainForm, Asker& asker)
    : QDialog(&mainForm, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mainForm_(mainForm),
      asker_(asker) {
  setWindowTitle(QStringLiteral("Choose a CD to delete"));
  resize(kClientSize);

  Liste = new QListWidget(this);
  Liste->setToolTip(QStringLiteral("Choose a CD to delete"));
  Liste->setUniformItemSizes(true);
  Liste->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Liste);
}

void CDDeleteForm::FormShow() {
  Liste->clear();
  names_ = discNamesByRun(mainForm_.database());
  for (const std::string& name : names_) {
    auto* item = new QListWidgetItem(fromUtf8(name), Liste);
    item->setSizeHint(QSize(Liste->fontMetrics().horizontalAdvance(item->text()) + 4, kItemHeight));
  }
}

void CDDeleteForm::ListeDblClick() {
  const int row = Liste->currentRow();
  if (row < 0 || static_cast<size_t>(row) >= names_.size() || !Liste->item(row)->isSelected()) {
    return;
  }
  const std::string name = names_[static_cast<size_t>(row)];
  if (!asker_.askYesNo(this, QMessageBox::Question, QStringLiteral("CD Deletion"),
                       fromUtf8(deletionQuestion(name)))) {
    reject();
    return;
  }
  removeFirstDiscRun(mainForm_.database(), name);
  mainForm_.Refresh();
  std::string error;
  if (!mainForm_.saveDatabase(&error)) {
    // The window stays open; the database in memory has lost the disc already and
    // is written in full at the next save that succeeds. The list shows it so.
    mainForm_.reportSaveFailure(error);
    FormShow();
    return;
  }
  accept();
}

void CDDeleteForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  if (!centred_) {
    centreOnScreen(*this);
    centred_ = true;
  }
}

bool CDDeleteForm::eventFilter(QObject* watched, QEvent* event) {
  const bool doubleClick = watched == Liste->viewport() && event->type() == QEvent::MouseButtonDblClick;
  const bool handled = QDialog::eventFilter(watched, event);
  if (doubleClick) ListeDblClick();
  return handled;
}

}  // namespace mixotron::cratefiler
