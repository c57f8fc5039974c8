// Browser: building the panel over the main window, and taking it apart.
#include "mixer/browser/browser.h"

#include "mixer/app/main_window.h"
#include "mixer/app/mixer_app.h"
#include "mixer/browser/bitmap_button.h"
#include "mixer/browser/browser_list_view.h"
#include "mixer/browser/browser_tempo_analysis.h"
#include "mixer/browser/database_results_model.h"
#include "mixer/browser/track_list_model.h"
#include "mixer/screen/button_face_recolour.h"
#include "mixer/screen/skin_resources.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>

namespace mixotron {

namespace {

// PixelRect keeps its edges, while QRect takes an origin and a size, so width and height come from
// the rect's own methods.
QRect toQRect(const PixelRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// The search edit tells the application when the DJ starts and stops typing in it,
// so that the keys go to the edit instead of the decks meanwhile.
class SearchFocusWatcher : public QObject {
 public:
  // Parented to the search edit, so it is deleted along with it.
  SearchFocusWatcher(MixerApp& app, QObject* parent) : QObject(parent), app_(app) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) app_.searchTyping = true;
    if (event->type() == QEvent::FocusOut) app_.searchTyping = false;
    // The base filter's answer is returned, so the focus events still reach the edit; the flag
    // only follows them.
    return QObject::eventFilter(watched, event);
  }

 private:
  MixerApp& app_;
};

template <typename Widget>
Widget* placed(Widget* widget, const PixelRect& rect) {
  // Each control starts hidden at its fixed skin rectangle until a view shows it.
  widget->setGeometry(toQRect(rect));
  widget->hide();
  return widget;
}

}  // namespace

void Browser::createControls() {
  QWidget* window = app_.mainWindow;
  // With no main window nothing is built and controlsBuilt_ stays false, so destroyControls
  // returns at once.
  if (!window) return;
  createWidgets(window);
  applyFonts();
  // Every start begins with Auto Mix off, Auto BPM on and the short mix.
  autoMix.store(false, std::memory_order_relaxed);
  autoBpm.store(true, std::memory_order_relaxed);
  shortMix = true;
  autoMixBox->setChecked(false);
  autoBpmBox->setChecked(true);
  shortMixButton->setChecked(true);
  setButtonBitmaps();
  // The lists' rules take references to the three track lists, the deck slots and the autoMix
  // flag, plus the info cache pointer, which may be null.
  lists_ = std::make_unique<PlaylistAndHistory>(fileList, playlist, history,
                                                app_.trackInfoCache.get(), *decks_, autoMix);
  controlsBuilt_ = true;
  // An unset root falls back to the desktop before the tree is filled from it.
  if (!app_.settings.initialFolder) app_.settings.initialFolder = ShellNamespace::desktop();
  fillTreeFromRoot();
  if (app_.settings.coolColor) applyCoolColor();
  insertColumns();
  loadDatabase();
  runSearch();
  // The analysis is made only when the setting allows it and a track info cache exists. Otherwise
  // backgroundTempoAnalysis() gives null.
  if (app_.settings.backgroundTempoAnalysis && app_.trackInfoCache) {
    tempoAnalysis_ = std::make_unique<BrowserTempoAnalysis>(
        *this, *app_.trackInfoCache, TempoRange::fromSetting(app_.settings.tempoRange));
  }
}

BackgroundTempoAnalysis* Browser::backgroundTempoAnalysis() const {
  // Hands out the analysis owned by the browser's wrapper, or null when none was made.
  return tempoAnalysis_ ? &tempoAnalysis_->analysis() : nullptr;
}

void Browser::createWidgets(QWidget* window) {
  // Without the rebar, the tree, the file list and the playlist sit directly on the window at
  // their own rectangles.
  if (app_.rebarAvailable) {
    rebar = placed(new QSplitter(Qt::Horizontal, window), kRebarRect);
    rebar->setChildrenCollapsible(true);
    rebar->setHandleWidth(6);
    rebar->setOpaqueResize(true);
  }
  QWidget* bandParent = rebar ? static_cast<QWidget*>(rebar) : window;
  folderTree = placed(new QTreeWidget(bandParent), kFolderTreeRect);
  folderTree->setHeaderHidden(true);
  folderTree->setColumnCount(1);
  folderTree->setRootIsDecorated(true);
  folderTree->setUniformRowHeights(true);
  folderTree->setSelectionMode(QAbstractItemView::SingleSelection);
  folderTree->setFrameShadow(QFrame::Sunken);
  fileListView = placed(new BrowserListView(*this, IDC_FILE_LIST, bandParent), kFileListRebarRect);
  createButtons(window);
  // The playlist is created after the buttons but joins the splitter as its third band.
  playlistView = placed(new BrowserListView(*this, IDC_PLAYLIST, bandParent), kPlaylistRect);
  playlistView->header()->setSectionsClickable(false);
  if (rebar) {
    rebar->addWidget(folderTree);
    rebar->addWidget(fileListView);
    rebar->addWidget(playlistView);
    for (int band = 0; band < 3; ++band) rebar->setCollapsible(band, true);
    // After each drag of a handle, the widths of the shown bands are recorded. A hidden band keeps
    // the width it had before it was hidden.
    QObject::connect(rebar, &QSplitter::splitterMoved, rebar, [this](int, int) {
      const QList<int> sizes = rebar->sizes();
      for (int band = 0; band < 3 && band < sizes.size(); ++band) {
        if (rebar->widget(band)->isVisibleTo(rebar)) bandWidthsShown_[static_cast<size_t>(band)] = sizes[band];
      }
    });
  }
  createLists(window);
}

void Browser::createButtons(QWidget* window) {
  auto bitmapButton = [&](int id, const PixelRect& rect) {
    auto* button = placed(new BitmapButton(window), rect);
    // Each picture button forwards its click to onCommand with its own identifier.
    QObject::connect(button, &QAbstractButton::clicked, button, [this, id] { onCommand(id); });
    return button;
  };
  fromDesktopButton = bitmapButton(IDC_FROM_DESKTOP, kFromDesktopRect);
  fromFolderButton = bitmapButton(IDC_FROM_FOLDER, kFromFolderRect);
  fromDesktopButton->setToolTip(QStringLiteral("Show the folders from the desktop"));
  fromFolderButton->setToolTip(QStringLiteral("Show the folders from the selected folder"));

  autoMixBox = placed(new QCheckBox(QStringLiteral("Auto Mix"), window), kAutoMixRect);
  autoBpmBox = placed(new QCheckBox(QStringLiteral("Auto BPM"), window), kAutoBpmRect);
  mixNowButton = placed(new QPushButton(QStringLiteral("Mix Now !"), window), kMixNowRect);
  longMixButton = placed(new QRadioButton(QStringLiteral("Long mix"), window), kLongMixRect);
  shortMixButton = placed(new QRadioButton(QStringLiteral("Short mix"), window), kShortMixRect);
  // The boxes are narrow: their text sits close to the box, as it always did.
  autoMixBox->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
  autoBpmBox->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
  for (QWidget* w : {static_cast<QWidget*>(autoMixBox), static_cast<QWidget*>(autoBpmBox),
                     static_cast<QWidget*>(mixNowButton), static_cast<QWidget*>(longMixButton),
                     static_cast<QWidget*>(shortMixButton)}) {
    // With no focus policy, clicking these leaves the keyboard focus where it was.
    w->setFocusPolicy(Qt::NoFocus);
  }
  const std::pair<QAbstractButton*, int> commands[] = {
      {autoMixBox, IDC_AUTO_MIX},     {autoBpmBox, IDC_AUTO_BPM},     {mixNowButton, IDC_MIX_NOW},
      {longMixButton, IDC_LONG_MIX},  {shortMixButton, IDC_SHORT_MIX},
  };
  for (const auto& [button, id] : commands) {
    // The identifier is copied to a local because a C++17 lambda cannot capture a structured
    // binding.
    const int command = id;
    QObject::connect(button, &QAbstractButton::clicked, button, [this, command] { onCommand(command); });
  }

  randomizeButton = bitmapButton(IDC_RANDOMIZE, kRandomizeRect);
  removePlayedButton = bitmapButton(IDC_REMOVE_PLAYED, kRemovePlayedRect);
  savePlaylistButton = bitmapButton(IDC_SAVE_PLAYLIST, kSavePlaylistRect);
  loadPlaylistButton = bitmapButton(IDC_LOAD_PLAYLIST, kLoadPlaylistRect);
  randomizeButton->setToolTip(QStringLiteral("Randomize the playlist"));
  removePlayedButton->setToolTip(QStringLiteral("Remove already played songs"));
  savePlaylistButton->setToolTip(QStringLiteral("Save a playlist"));
  loadPlaylistButton->setToolTip(QStringLiteral("Load a playlist"));
}

void Browser::createLists(QWidget* window) {
  historyView = placed(new BrowserListView(*this, IDC_HISTORY, window), kHistoryRect);
  // As with the playlist, the history's headers ignore clicks, so neither list sorts by column.
  historyView->header()->setSectionsClickable(false);
  // Kept as a QAbstractButton pointer, but it is a BitmapButton; setButtonBitmaps casts it back to
  // set its picture.
  searchButton = placed(new BitmapButton(window), kSearchRect);
  QObject::connect(searchButton, &QAbstractButton::clicked, searchButton,
                   [this] { onCommand(IDC_SEARCH); });
  searchEdit = placed(new QLineEdit(window), kSearchEditRect);
  // The watcher's parent is the edit, so the edit owns it.
  searchEdit->installEventFilter(new SearchFocusWatcher(app_, searchEdit));
  // Enter in the edit runs the search, as a click on the search button does.
  QObject::connect(searchEdit, &QLineEdit::returnPressed, searchButton, [this] { searchButton->click(); });
  matchCount = placed(new QLabel(QStringLiteral("No CD listed"), window), kMatchCountRect);
  matchCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  resultsView = placed(new BrowserListView(*this, IDC_RESULTS, window), kResultsRect);
  helpPicture = placed(new QLabel(window), kHelpPictureRect);
  helpPicture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  helpPicture->setLineWidth(1);
  helpPicture->setAlignment(Qt::AlignCenter);

  // The file list and the playlist share the four track icons, while the history's model is given
  // none.
  fileListModel_ = std::make_unique<TrackListModel>(fileList, &trackIcons_);
  createFileListTags();
  playlistModel_ = std::make_unique<TrackListModel>(playlist, &trackIcons_);
  historyModel_ = std::make_unique<TrackListModel>(history, nullptr);
  // The results model shows the results vector, which runSearch fills.
  resultsModel_ = std::make_unique<DatabaseResultsModel>(results);
  fileListView->setModel(fileListModel_.get());
  playlistView->setModel(playlistModel_.get());
  historyView->setModel(historyModel_.get());
  resultsView->setModel(resultsModel_.get());

  // The view is captured so that onListDoubleClick knows which list was clicked. It uses that
  // list's current row, not the clicked index.
  for (BrowserListView* list : {fileListView, playlistView, historyView, resultsView}) {
    QObject::connect(list, &QAbstractItemView::doubleClicked, list,
                     [this, list](const QModelIndex&) { onListDoubleClick(list); });
  }
  // Only the file list and the results sort on a header click.
  QObject::connect(fileListView->header(), &QHeaderView::sectionClicked, fileListView,
                   [this](int column) { sortFileList(column); });
  QObject::connect(resultsView->header(), &QHeaderView::sectionClicked, resultsView,
                   [this](int column) { sortResults(column); });
  // Expanding and collapsing tree items are handed to the browser's own folder handlers.
  QObject::connect(folderTree, &QTreeWidget::itemExpanded, folderTree,
                   [this](QTreeWidgetItem* item) { expandFolderItem(item); });
  QObject::connect(folderTree, &QTreeWidget::itemCollapsed, folderTree,
                   [this](QTreeWidgetItem* item) { collapseFolderItem(item); });
  QObject::connect(folderTree, &QTreeWidget::currentItemChanged, folderTree,
                   [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onFolderSelected(current); });
}

void Browser::applyFonts() {
  if (app_.fontMedium) {
    autoMixBox->setFont(*app_.fontMedium);
    autoBpmBox->setFont(*app_.fontMedium);
    matchCount->setFont(*app_.fontMedium);
  }
  if (app_.fontLarge) mixNowButton->setFont(*app_.fontLarge);
  if (app_.fontSmall) {
    longMixButton->setFont(*app_.fontSmall);
    shortMixButton->setFont(*app_.fontSmall);
  }
}

QPixmap Browser::bitmap(int id) const {
  const skin::BitmapPicture* picture = skin::findBitmap(id);
  // An identifier the skin does not know gives a null pixmap, and so does a picture that fails to
  // load.
  if (!picture) return {};
  QImage image(QString::fromLatin1(picture->path));
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// The button pictures take the button face for their background; the track icons
// are seen through where they are pure blue.
void Browser::setButtonBitmaps() {
  const std::pair<QAbstractButton*, int> buttons[] = {
      {fromDesktopButton, skin::BITMAP_FROM_DESKTOP}, {fromFolderButton, skin::BITMAP_FROM_FOLDER},
      {randomizeButton, skin::BITMAP_RANDOMIZE},      {removePlayedButton, skin::BITMAP_REMOVE_PLAYED},
      {savePlaylistButton, skin::BITMAP_SAVE_PLAYLIST}, {loadPlaylistButton, skin::BITMAP_LOAD_PLAYLIST},
      {searchButton, skin::BITMAP_SEARCH},
  };
  for (const auto& [button, id] : buttons) {
    // Each picture is recoloured to the button face before the button takes it.
    QImage image = bitmap(id).toImage();
    recolourToButtonFace(image);
    static_cast<BitmapButton*>(button)->setBitmap(QPixmap::fromImage(image));
  }
  const QPixmap strip = bitmap(skin::BITMAP_TRACK_ICONS);
  // Without the strip, the four icons stay null.
  if (!strip.isNull()) {
    QPixmap icons = strip;
    // Pure blue pixels become transparent. The strip is then cut into four 16×16 icons laid side
    // by side, icon i starting at x = 16·i, that is 0, 16, 32 and 48.
    icons.setMask(strip.createMaskFromColor(QColor(0, 0, 255)));
    for (int i = 0; i < 4; ++i) trackIcons_[static_cast<size_t>(i)] = icons.copy(i * 16, 0, 16, 16);
  }
  helpPicture->setPixmap(bitmap(skin::BITMAP_HELP));
}

// "Cool Color" greys the lists and the tree. Grey alone would leave the desktop
// theme's text colours on it (light text under a dark theme), so the rows get
// colours of their own: black text on grey, white on navy where selected, dark
// grey when disabled. Headers and scroll bars keep the desktop's look.
void Browser::applyCoolColor() {
  // kCoolColor is given as an RGB value and becomes the base of every row, alternate rows
  // included.
  const QColor grey = QColor::fromRgb(kCoolColor);
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(folderTree),
                                  static_cast<QAbstractItemView*>(fileListView),
                                  static_cast<QAbstractItemView*>(playlistView),
                                  static_cast<QAbstractItemView*>(historyView),
                                  static_cast<QAbstractItemView*>(resultsView)}) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, grey);
    palette.setColor(QPalette::AlternateBase, grey);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(64, 64, 64));
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled text gets its own grey, so it stays readable on the grey base.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(96, 96, 96));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(96, 96, 96));
    view->setPalette(palette);
  }
}

void Browser::insertColumns() {
  // Each call passes the list's first column slot and its number of columns: four for the results
  // list, three for each of the others.
  setColumnWidths(fileListView, kFileColumnsView1, 3);
  setColumnWidths(playlistView, kPlaylistColumns, 3);
  setColumnWidths(historyView, kHistoryColumns, 3);
  setColumnWidths(resultsView, kResultsColumns, 4);
}

void Browser::destroyControls() {
  if (!controlsBuilt_) return;
  // The analysis is torn down before anything it works with goes.
  tempoAnalysis_.reset();
  // The file list's widths are saved only from the files view or the playlist view.
  if (view == VIEW_FILES || view == VIEW_PLAYLIST) saveFileListWidths();
  saveColumnWidths(playlistView, kPlaylistColumns, 3);
  saveColumnWidths(historyView, kHistoryColumns, 3);
  saveColumnWidths(resultsView, kResultsColumns, 4);
  emptyFolderTree();
  // A drag still under way hands its entries back while lists_ exists. After lists_.reset(),
  // endDrag could no longer return them.
  if (dragCount != 0) endDrag();
  // The widgets go before the lists and models they show.
  QWidget* controls[] = {rebar,          folderTree,         fileListView,      fromDesktopButton,
                         fromFolderButton, playlistView,     autoMixBox,        autoBpmBox,
                         mixNowButton,   longMixButton,      shortMixButton,    randomizeButton,
                         removePlayedButton, savePlaylistButton, loadPlaylistButton, historyView,
                         searchButton,   searchEdit,         matchCount,        resultsView,
                         helpPicture};
  // Last first, so that the bands leave the rebar before it goes.
  for (auto control = std::rbegin(controls); control != std::rend(controls); ++control) delete *control;
  // The pointers are nulled so that nothing later reaches a deleted widget.
  rebar = nullptr;
  folderTree = nullptr;
  fileListView = playlistView = historyView = resultsView = nullptr;
  fromDesktopButton = fromFolderButton = randomizeButton = removePlayedButton = nullptr;
  savePlaylistButton = loadPlaylistButton = searchButton = nullptr;
  autoMixBox = autoBpmBox = nullptr;
  mixNowButton = nullptr;
  longMixButton = shortMixButton = nullptr;
  searchEdit = nullptr;
  matchCount = helpPicture = nullptr;
  // lists_ holds references to the track lists and to *decks_, so it goes before those lists are
  // cleared.
  lists_.reset();
  playlist.clear();
  history.clear();
  // The tag reading writes into the file list's entries: it goes first.
  fileListTagTimer_.reset();
  fileListTags_.reset();
  fileList.clear();
  fileListModel_.reset();
  playlistModel_.reset();
  historyModel_.reset();
  // results holds string views, so it is emptied before the database text is released.
  results.clear();
  resultsModel_.reset();
  databaseText.release();
  // Back to unbuilt, so a second destroyControls returns at once and createControls may build the
  // panel again.
  controlsBuilt_ = false;
}

}  // namespace mixotron
