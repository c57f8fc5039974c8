#include "cratefiler/main_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

#include "cratefiler/about_form.h"
#include "cratefiler/asker.h"
#include "cratefiler/cd_delete_form.h"
#include "cratefiler/cd_scan_form.h"
#include "cratefiler/database_grid_model.h"
#include "cratefiler/look.h"
#include "cratefiler/search_rows.h"
#include "cratefiler/texts.h"
#include "common/forms/wait_cursor.h"

namespace mixotron::cratefiler {

namespace {

// The form's client area, from which its outer size of 452 by 294 follows.
constexpr QSize kClientSize(444, 264);
constexpr int kToolBarHeight = 45;
constexpr QSize kToolButtonSize(71, 36);
constexpr int kToolBarIndent = 8;
constexpr int kToolSeparatorWidth = 8;
constexpr int kStatusBarHeight = 19;
constexpr int kTotalPanelWidth = 150;
constexpr int kMatchingPanelWidth = 50;
constexpr int kMargin = 8;
constexpr int kGridRowHeight = 16;
constexpr int kColumnWidths[] = {134, 104, 42, 127};

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The gap between two tool buttons, with the etched line of a flat tool bar.
class ToolSeparator : public QWidget {
 public:
  explicit ToolSeparator(QWidget* parent) : QWidget(parent) {
    setFixedWidth(kToolSeparatorWidth);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int x = width() / 2 - 1;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(x, 2, x, height() - 3);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(x + 1, 2, x + 1, height() - 3);
  }
};

QToolButton* makeToolButton(QWidget* parent, const QString& caption, const QString& hint,
                            const QIcon& picture) {
  auto* button = new QToolButton(parent);
  button->setText(caption);
  button->setToolTip(hint);
  button->setIcon(picture);
  button->setIconSize(QSize(16, 16));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  button->setFixedSize(kToolButtonSize);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

MainForm::MainForm(MusicDatabase database, VolumeSource& volumes, Asker& asker)
    : database_(std::move(database)), asker_(asker) {
  setWindowTitle(QStringLiteral("Cratefiler"));
  setObjectName(QStringLiteral("MainForm"));
  resize(kClientSize);
  setMinimumSize(240, 160);

  createToolBar();
  createSearchControls();
  createResultGrid();
  createStatusBar();

  mask_.clear();
  showTotal();
  Refresh();
  FormResize();
  SearchMask->setFocus();

  // The other windows are made now, in this order, and shown when asked for.
  ScanWindow = new CDScanForm(*this, volumes, asker_);
  RemovalWindow = new CDDeleteForm(*this, asker_);
  AboutWindow = new AboutForm(*this);
}

MainForm::~MainForm() = default;

void MainForm::createToolBar() {
  ToolBar1 = new QWidget(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  auto* layout = new QHBoxLayout(ToolBar1);
  layout->setContentsMargins(kToolBarIndent, (kToolBarHeight - kToolButtonSize.height()) / 2, 0, 0);
  layout->setSpacing(0);
  layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  ToolButton1 = makeToolButton(ToolBar1, QStringLiteral(" Scan CD "),
                               QStringLiteral("Scan a new CD"), toolPicture(ToolPicture::scanCd));
  ToolButton2 = makeToolButton(ToolBar1, QStringLiteral(" Remove CD "),
                               QStringLiteral("Delete a CD"), toolPicture(ToolPicture::removeCd));
  ToolButton5 = makeToolButton(ToolBar1, QStringLiteral(" Infos "), QStringLiteral("Infos"),
                               toolPicture(ToolPicture::infos));
  layout->addWidget(ToolButton1);
  layout->addWidget(new ToolSeparator(ToolBar1));
  layout->addWidget(ToolButton2);
  layout->addWidget(new ToolSeparator(ToolBar1));
  layout->addWidget(ToolButton5);
  layout->addStretch();

  connect(ToolButton1, &QToolButton::clicked, this, [this] { ScannewCD1Click(); });
  connect(ToolButton2, &QToolButton::clicked, this, [this] { DeleteaCD1Click(); });
  connect(ToolButton5, &QToolButton::clicked, this, [this] { About1Click(); });
}

void MainForm::createSearchControls() {
  Button1 = new QPushButton(QStringLiteral("Search :"), this);
  Button1->setGeometry(kMargin, 48, 65, 25);
  Button1->setToolTip(QStringLiteral("search in the database"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  SearchMask = new QLineEdit(this);
  SearchMask->setGeometry(80, 50, 353, 21);
  SearchMask->setToolTip(QStringLiteral("word to search"));
}

void MainForm::createResultGrid() {
  model_ = new DatabaseGridModel(database_, this);
  SearchResult = new QTableView(this);
  SearchResult->setGeometry(kMargin, 84, 425, 153);
  SearchResult->setToolTip(QStringLiteral("files list"));
  SearchResult->setModel(model_);
  SearchResult->setShowGrid(false);
  SearchResult->setSelectionBehavior(QAbstractItemView::SelectRows);
  SearchResult->setSelectionMode(QAbstractItemView::SingleSelection);
  SearchResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SearchResult->setWordWrap(false);
  SearchResult->setFocusPolicy(Qt::ClickFocus);  // the Tab key passes it by
  SearchResult->setCornerButtonEnabled(false);

  QHeaderView* rows = SearchResult->verticalHeader();
  rows->hide();
  rows->setMinimumSectionSize(kGridRowHeight);
  rows->setDefaultSectionSize(kGridRowHeight);
  rows->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* columns = SearchResult->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setHighlightSections(false);
  columns->setSectionsClickable(false);
  columns->setFixedHeight(kGridRowHeight + 2);
  for (int column = 0; column < 4; ++column) {
    SearchResult->setColumnWidth(column, kColumnWidths[column]);
  }
}

void MainForm::createStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setToolTip(QStringLiteral("Number of songs"));
  TotalPanel = new QLabel(StatusBar1);
  TotalPanel->setFixedWidth(kTotalPanelWidth);
  MatchingPanel = new QLabel(StatusBar1);
  MatchingPanel->setMinimumWidth(kMatchingPanelWidth);
  StatusBar1->addWidget(TotalPanel);
  StatusBar1->addWidget(MatchingPanel, 1);
}

void MainForm::showTotal() { TotalPanel->setText(fromUtf8(totalFilesText(database_.count()))); }

void MainForm::Refresh() {
  WaitCursor hourglass;
  showTotal();
  model_->refill(mask_);
  MatchingPanel->setText(fromUtf8(matchingFilesText(model_->rowsWritten())));
  if (model_->rowsWritten() > 0) SearchResult->selectRow(0);
}

bool MainForm::saveDatabase(std::string* error) {
  std::string reason;
  unsaved_ = !database_.save(&reason);
  lastSaveError_ = unsaved_ ? reason : std::string();
  if (error) *error = reason;
  return !unsaved_;
}

void MainForm::reportSaveFailure(const std::string& error) {
  asker_.tell(this, QMessageBox::Critical, QStringLiteral("Error"),
              QStringLiteral("The music database could not be saved.\n%1\n\nThe changes are kept "
                             "and will be written at the next save that succeeds.")
                  .arg(fromUtf8(error)));
}

void MainForm::Button1Click() {
  const QByteArray typed = SearchMask->text().toUtf8();
  mask_ = searchMaskFrom(std::string_view(typed.constData(), static_cast<size_t>(typed.size())));
  SearchMask->selectAll();
  Refresh();
}

void MainForm::ScannewCD1Click() {
  ScanWindow->show();
  ScanWindow->raise();
  ScanWindow->activateWindow();
  showTotal();
}

void MainForm::DeleteaCD1Click() {
  RemovalWindow->exec();
  showTotal();
}

void MainForm::About1Click() { AboutWindow->exec(); }

void MainForm::FormResize() {
  const int clientWidth = width();
  ToolBar1->setGeometry(0, 0, clientWidth, kToolBarHeight);
  StatusBar1->setGeometry(0, height() - kStatusBarHeight, clientWidth, kStatusBarHeight);
  SearchMask->resize(clientWidth - SearchMask->x() - kMargin, SearchMask->height());
  SearchResult->resize(clientWidth - 2 * kMargin,
                       StatusBar1->y() - kMargin - SearchResult->y());
}

void MainForm::FormClose() {
  // The scan window may stay open beside this one; it goes with it.
  ScanWindow->hide();
}

void MainForm::beginScan() {
  scanRunning_ = true;
  showScanProgress(0, {});
}

void MainForm::showScanProgress(std::size_t filesFound, std::string_view folder) {
  const QString text = fromUtf8(scanProgressText(filesFound, folder));
  StatusBar1->showMessage(
      StatusBar1->fontMetrics().elidedText(text, Qt::ElideMiddle, StatusBar1->width() - 24));
}

void MainForm::endScan() {
  StatusBar1->clearMessage();
  scanRunning_ = false;
}

void MainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!centred_) {
    centreOnScreen(*this);
    centred_ = true;
  }
}

void MainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void MainForm::closeEvent(QCloseEvent* event) {
  if (scanRunning_ || !mayClose()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

// After a failed save the file lacks changes the user made: closing asks.
bool MainForm::mayClose() {
  if (!unsaved_) return true;
  switch (asker_.askAboutUnsavedChanges(this, QStringLiteral("Warning"),
                                        fromUtf8(unsavedChangesQuestion(lastSaveError_)))) {
    case Asker::UnsavedChoice::closeAnyway: return true;
    case Asker::UnsavedChoice::cancel: return false;
    case Asker::UnsavedChoice::saveAgain: break;
  }
  std::string error;
  if (saveDatabase(&error)) return true;
  reportSaveFailure(error);
  return false;
}

// "Search :" is the default button: Enter searches from wherever it is pressed,
// as the other controls leave the key to the window.
void MainForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Button1Click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace mixotron::cratefiler
