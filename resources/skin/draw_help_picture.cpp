// The help picture of the browser's last view: a quick reference card in the
// skin's dress. Across the top, the six views as their toolbar keys show them
// with their function keys; below, three panes: the keyboard, the mouse, and the
// browser's buttons with the automatic mix and the mixing table.
//
// The card is shown unscaled, so everything is set in the skin's own crisp 5x7
// lettering on whole pixels, light on dark, and the rows keep a fixed pitch that
// the key caps fit.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "mixer/screen/skin_resources.h"
#include "resources/skin/skin_paint.h"
#include "resources/skin/skin_pictures.h"
#include "resources/skin/stroke_font.h"

namespace mixotron::skinart {

namespace {

// ---- colours ----
const QColor kPlate(50, 54, 62);             // the skin's face plate
const QColor kBevelLight(150, 158, 172);
const QColor kBevelDark(6, 7, 10);
const QColor kGlassTop(16, 18, 24);          // the panes: dark glass
const QColor kGlassBottom(26, 29, 37);
const QColor kHeaderFill(38, 42, 52);
const QColor kHeaderRule(84, 92, 108);
const QColor kHeading(255, 200, 64);         // amber, as the lit toolbar captions
const QColor kHeadingRule(120, 92, 30);
const QColor kSubject(120, 236, 140);        // the active deck's green
const QColor kText(216, 222, 232);
const QColor kCapFaceTop(240, 242, 246);     // keyboard key caps
const QColor kCapFaceBottom(176, 180, 190);
const QColor kCapEdge(8, 8, 12);
const QColor kCapLegend(20, 22, 30);
const QColor kPillTop(110, 116, 128);        // deck buttons, as on the panel
const QColor kPillBottom(30, 32, 38);
const QColor kPillLegend(236, 240, 246);
const QColor kPillRing(60, 200, 96);
const QColor kKeyTop(96, 102, 114);          // the toolbar keys
const QColor kKeyBottom(40, 43, 50);
const QColor kKeyDownTop(22, 24, 28);
const QColor kKeyDownBottom(46, 50, 58);
const QColor kMouseBody(70, 74, 86);
const QColor kMouseEdge(200, 206, 218);
const QColor kMouseLit(255, 190, 48);
const QColor kButtonFace(192, 192, 192);     // how the button pictures look on a button

// ---- geometry ----
const int kWidth = 719;
const int kHeight = 225;
const int kViewTop = 3;            // the row of view keys
const int kViewKeyWidth = 44;
const int kViewKeyHeight = 28;
const int kViewLeft = 6;
const int kPaneTop = 37;           // inside the panes' bevels
const int kPaneBottom = 221;       // exclusive
const int kHeaderHeight = 13;
const int kRowPitch = 12;          // rows with key caps
const int kCapHeight = 11;
const int kLinePitch = 10;         // rows of plain text
const int kGlyphInCap = 2;         // glyph top below a cap's top
const int kPaneGap = 7;

struct Pane {
  int left;
  int right;  // exclusive
  const char* title;
};
const Pane kKeysPane{6, 234, "KEYBOARD - ACTIVE DECK"};
const Pane kMousePane{kKeysPane.right + kPaneGap, 490, "MOUSE"};
const Pane kBrowserPane{kMousePane.right + kPaneGap, 713, "BROWSER BUTTONS"};

const Lettering kPrint{1.0, 1.0, 2.0, 0.0};

// ---- text ----

// Columns covered by a text.
int printedWidth(const QString& text) {
  return int(std::lround(letteringWidth(text, kPrint))) + 1;
}

// A pixel of the lettering grid: half units round down and to the right.
QPoint gridPixel(QPointF point) {
  return QPoint(int(std::floor(point.x() + 0.5)), int(std::floor(point.y() + 0.5)));
}

// Sets the pixels of a line between two grid points, Bresenham's way.
void plotLine(QPainter& p, QPoint from, QPoint to, QPoint origin, const QColor& colour) {
  const int dx = std::abs(to.x() - from.x());
  const int dy = -std::abs(to.y() - from.y());
  const int sx = from.x() < to.x() ? 1 : -1;
  const int sy = from.y() < to.y() ? 1 : -1;
  int error = dx + dy;
  QPoint at = from;
  while (true) {
    p.fillRect(QRect(origin + at, QSize(1, 1)), colour);
    if (at == to) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      at.rx() += sx;
    }
    if (twice <= dx) {
      error += dx;
      at.ry() += sy;
    }
  }
}

// Sets the pixels of a stroke path drawn on the lettering grid at one pixel per
// unit. Plotting the strokes ourselves keeps every letter the same wherever it
// stands, dots included, which a rasteriser with a one-pixel pen does not.
void plotStrokes(QPainter& p, const QPainterPath& strokes, QPoint origin, const QColor& colour) {
  QPointF current;
  for (int i = 0; i < strokes.elementCount(); ++i) {
    const QPainterPath::Element element = strokes.elementAt(i);
    const QPointF point(element.x, element.y);
    if (element.isLineTo()) plotLine(p, gridPixel(current), gridPixel(point), origin, colour);
    current = point;
  }
}

// A percent sign that reads at 5x7, where the stroked one's small circles cannot.
const char* const kPercentRows[7] = {"XX..X", "XX.X.", "...X.", "..X..", ".X...",
                                     ".X.XX", "X..XX"};

void plotPercent(QPainter& p, int left, int top, const QColor& colour) {
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 5; ++column) {
      if (kPercentRows[row][column] == 'X') p.fillRect(QRect(left + column, top + row, 1, 1), colour);
    }
  }
}

// Prints in the skin's letters, pixel by pixel; returns the first column after it.
int print(QPainter& p, const QString& text, int x, int top, const QColor& colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const QStringList parts = text.split(QLatin1Char('%'));
  int left = x;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      plotPercent(p, left, top, colour);
      left += printedWidth(QStringLiteral("%")) + 1;
    }
    if (parts[i].isEmpty()) continue;
    plotStrokes(p, letteringPath(parts[i], kPrint), QPoint(left, top), colour);
    left += printedWidth(parts[i]) + 1;
  }
  p.restore();
  return x + printedWidth(text);
}

int print(QPainter& p, const char* text, int x, int top, const QColor& colour) {
  return print(p, QString::fromLatin1(text), x, top, colour);
}

// ---- the card's furniture ----

void paintPlate(QPainter& p) {
  p.drawImage(0, 0, brushedMetal(kWidth, kHeight, kPlate, 9.0, 61));
  QLinearGradient light(0, 0, 0, kHeight);
  light.setColorAt(0, QColor(255, 255, 255, 22));
  light.setColorAt(1, QColor(0, 0, 0, 40));
  p.fillRect(QRect(0, 0, kWidth, kHeight), light);
  bevelAround(p, QRectF(1, 1, kWidth - 2, kHeight - 2), 1, false, kBevelLight, kBevelDark);
}

QRect paneRect(const Pane& pane) {
  return QRect(pane.left, kPaneTop, pane.right - pane.left, kPaneBottom - kPaneTop);
}

void paintPane(QPainter& p, const Pane& pane) {
  const QRect area = paneRect(pane);
  bevelAround(p, QRectF(area), 2, true, kBevelLight, kBevelDark);
  QLinearGradient glass(0, area.top(), 0, area.bottom());
  glass.setColorAt(0, kGlassTop);
  glass.setColorAt(1, kGlassBottom);
  p.fillRect(area, glass);
  const QRect header(area.left(), area.top(), area.width(), kHeaderHeight - 1);
  QLinearGradient strip(0, header.top(), 0, header.bottom());
  strip.setColorAt(0, kHeaderFill.lighter(115));
  strip.setColorAt(1, kHeaderFill);
  p.fillRect(header, strip);
  p.fillRect(QRect(area.left(), area.top() + kHeaderHeight - 1, area.width(), 1), kHeaderRule);
  print(p, pane.title, area.left() + 5, area.top() + 3, kHeading);
}

// A heading inside a pane: amber words and a rule to the pane's edge.
void paintSubheading(QPainter& p, const Pane& pane, int top, const char* title) {
  const int end = print(p, title, pane.left + 5, top, kHeading);
  p.fillRect(QRect(end + 4, top + 3, pane.right - 5 - end - 4, 1), kHeadingRule);
}

int rowTop(int row) { return kPaneTop + kHeaderHeight + 2 + row * kRowPitch; }

// ---- key caps, deck buttons and the mouse ----

enum class Arrow { None, Up, Down, Left, Right };

// The arrows drawn like letters: on the 5x7 grid, stroked on pixel centres.
QPainterPath arrowPath(Arrow arrow) {
  QPainterPath path;
  switch (arrow) {
    case Arrow::Up:
      path.moveTo(2, 6); path.lineTo(2, 0);
      path.moveTo(0, 2); path.lineTo(2, 0); path.lineTo(4, 2);
      break;
    case Arrow::Down:
      path.moveTo(2, 0); path.lineTo(2, 6);
      path.moveTo(0, 4); path.lineTo(2, 6); path.lineTo(4, 4);
      break;
    case Arrow::Left:
      path.moveTo(5, 3); path.lineTo(0, 3);
      path.moveTo(2, 1); path.lineTo(0, 3); path.lineTo(2, 5);
      break;
    case Arrow::Right:
      path.moveTo(0, 3); path.lineTo(5, 3);
      path.moveTo(3, 1); path.lineTo(5, 3); path.lineTo(3, 5);
      break;
    case Arrow::None:
      break;
  }
  return path;
}

int arrowWidth(Arrow arrow) {
  return (arrow == Arrow::Left || arrow == Arrow::Right) ? 6 : 5;
}

// A small rounded box of whole pixels: the corners stay open.
void roundedPixelBox(QPainter& p, const QRect& box, const QBrush& face, const QColor& edge) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(box.adjusted(1, 1, -1, -1), face);
  p.fillRect(QRect(box.left() + 1, box.top(), box.width() - 2, 1), edge);
  p.fillRect(QRect(box.left() + 1, box.bottom(), box.width() - 2, 1), edge);
  p.fillRect(QRect(box.left(), box.top() + 1, 1, box.height() - 2), edge);
  p.fillRect(QRect(box.right(), box.top() + 1, 1, box.height() - 2), edge);
  p.restore();
}

// A keyboard key with its legend (or an arrow); returns its width.
int keycap(QPainter& p, int x, int top, const QString& legend, Arrow arrow = Arrow::None) {
  const int inner = arrow == Arrow::None ? printedWidth(legend) : arrowWidth(arrow);
  const int width = std::max(inner + 6, kCapHeight);
  const QRect box(x, top, width, kCapHeight);
  QLinearGradient face(0, top, 0, top + kCapHeight);
  face.setColorAt(0, kCapFaceTop);
  face.setColorAt(1, kCapFaceBottom);
  roundedPixelBox(p, box, face, kCapEdge);
  p.fillRect(QRect(x + 1, top + kCapHeight - 2, width - 2, 1), QColor(150, 154, 166));
  const int legendLeft = x + (width - inner) / 2;
  if (arrow == Arrow::None) {
    print(p, legend, legendLeft, top + kGlyphInCap, kCapLegend);
  } else {
    plotStrokes(p, arrowPath(arrow), QPoint(legendLeft, top + kGlyphInCap), kCapLegend);
  }
  return width;
}

int keycap(QPainter& p, int x, int top, const char* legend) {
  return keycap(p, x, top, QString::fromLatin1(legend));
}

// A deck panel button in miniature: a dark cap with a green ring; returns its width.
int deckButton(QPainter& p, int x, int top, const char* legend) {
  const QString text = QString::fromLatin1(legend);
  const int width = printedWidth(text) + 10;
  const QRectF box(x + 0.5, top + 0.5, width - 1, kCapHeight - 1);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient face(0, top, 0, top + kCapHeight);
  face.setColorAt(0, kPillTop);
  face.setColorAt(1, kPillBottom);
  p.setPen(QPen(kPillRing, 1.0));
  p.setBrush(face);
  p.drawRoundedRect(box, 5, 5);
  p.restore();
  print(p, text, x + 5, top + kGlyphInCap, kPillLegend);
  return width;
}

enum class MouseButton { Left, Right, Both };

// A mouse seen from above, the button used lit; 7x11 pixels.
void mouseIcon(QPainter& p, int x, int top, MouseButton button) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect body(x, top, 7, kCapHeight);
  roundedPixelBox(p, body, kMouseBody, kMouseEdge);
  const bool left = button != MouseButton::Right;
  const bool right = button != MouseButton::Left;
  if (left) p.fillRect(QRect(x + 1, top + 1, 2, 3), kMouseLit);
  if (right) p.fillRect(QRect(x + 4, top + 1, 2, 3), kMouseLit);
  p.fillRect(QRect(x + 3, top + 1, 1, 4), kMouseEdge);
  p.fillRect(QRect(x + 1, top + 4, 5, 1), kMouseEdge);
  p.restore();
}

// ---- the views ----

struct ViewHelp {
  const char* key;
  const char* name;
  const char* lines[2];
};
const ViewHelp kViews[6] = {
    {"F1", "BEATS", {"MIXER WITH", "BEAT DISPLAY"}},
    {"F2", "FILES", {"FOLDER TREE", "AND FILES"}},
    {"F3", "PLAYLIST", {"AUTO MIX AND", "PLAYLIST"}},
    {"F4", "HISTORY", {"LAST TRACKS", "PLAYED"}},
    {"F5", "SEARCH", {"SEARCH THE", "CD DATABASE"}},
    {"F6", "HELP", {"THIS PAGE", ""}},
};
const int kHelpView = 5;

void paintViewKey(QPainter& p, int view, int x) {
  const bool lit = view == kHelpView;
  const QRectF key(x, kViewTop, kViewKeyWidth, kViewKeyHeight);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath shape;
  shape.addRoundedRect(key.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  softShadow(p, shape, QPointF(1, 1.5), 1.5, 90);
  QLinearGradient face(key.topLeft(), key.bottomLeft());
  face.setColorAt(0, lit ? kKeyDownTop : kKeyTop);
  face.setColorAt(1, lit ? kKeyDownBottom : kKeyBottom);
  p.fillPath(shape, face);
  p.setPen(QPen(QColor(200, 206, 216, lit ? 90 : 200), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape.translated(0.5, 0.5).intersected(shape));
  p.setPen(QPen(QColor(4, 4, 6), 1));
  p.drawPath(shape);
  p.restore();
  paintViewGlyph(p, view, QPointF(key.center().x(), key.center().y() + 0.5), lit);
}

int keycapWidth(const char* legend) {
  return std::max(printedWidth(QString::fromLatin1(legend)) + 6, kCapHeight);
}

// The width a view's key and words take.
int viewCellWidth(const ViewHelp& help) {
  int words = keycapWidth(help.key) + 4 + printedWidth(QString::fromLatin1(help.name));
  for (const char* line : help.lines) {
    words = std::max(words, printedWidth(QString::fromLatin1(line)));
  }
  return kViewKeyWidth + 5 + words;
}

// The six views spread evenly over the card's width.
void paintViews(QPainter& p) {
  int used = 0;
  for (const ViewHelp& help : kViews) used += viewCellWidth(help);
  const int span = kWidth - 2 * kViewLeft;
  const double gap = double(span - used) / 5.0;
  double x = kViewLeft;
  for (int view = 0; view < 6; ++view) {
    const ViewHelp& help = kViews[view];
    const int left = int(std::lround(x));
    paintViewKey(p, view, left);
    const int textLeft = left + kViewKeyWidth + 5;
    const int capWidth = keycap(p, textLeft, kViewTop, help.key);
    print(p, help.name, textLeft + capWidth + 4, kViewTop + kGlyphInCap, kHeading);
    for (int line = 0; line < 2; ++line) {
      print(p, help.lines[line], textLeft, kViewTop + 14 + line * 9, kText);
    }
    x += viewCellWidth(help) + gap;
  }
}

// ---- the keyboard ----

struct KeyHelp {
  const char* keys[2];  // one or two caps; arrows by name
  const char* meaning;
};
const KeyHelp kKeys[] = {
    {{"TAB", nullptr}, "OTHER DECK BECOMES ACTIVE"},
    {{"SPACE", "P"}, "PLAY / PAUSE"},
    {{"S", nullptr}, "CUE: CUE POINT, START, INTRO"},
    {{"M", "L"}, "SET CUE POINT / PLAY FROM IT"},
    {{"N", nullptr}, "JUMP ONE BEAT FORWARD"},
    {{"ENTER", nullptr}, "SYNC: MATCH TEMPO AND BEATS"},
    {{"ESC", nullptr}, "PLAY AND SYNC"},
    {{"up", "down"}, "PITCH -0.2% / +0.2%"},
    {{"PGUP", "PGDN"}, "PITCH -2.5% / +2.5%"},
    {{"left", "right"}, "NUDGE FORWARD / BACK"},
    {{"DEL", nullptr}, "DELETE SELECTED ENTRIES"},
    {{"K", "R"}, "KEY LOCK / RECORD THE SET"},
    {{"F7", nullptr}, "MIDI CONTROLLER: LEARN"},
};

Arrow arrowNamed(const char* name) {
  const QString n = QString::fromLatin1(name);
  if (n == QStringLiteral("up")) return Arrow::Up;
  if (n == QStringLiteral("down")) return Arrow::Down;
  if (n == QStringLiteral("left")) return Arrow::Left;
  if (n == QStringLiteral("right")) return Arrow::Right;
  return Arrow::None;
}

int keyOrArrow(QPainter& p, int x, int top, const char* name) {
  const Arrow arrow = arrowNamed(name);
  if (arrow != Arrow::None) return keycap(p, x, top, QString(), arrow);
  return keycap(p, x, top, name);
}

int keyOrArrowWidth(const char* name) {
  const Arrow arrow = arrowNamed(name);
  return arrow != Arrow::None ? std::max(arrowWidth(arrow) + 6, kCapHeight) : keycapWidth(name);
}

void paintKeyboard(QPainter& p) {
  const int capsLeft = kKeysPane.left + 5;
  int capsWidth = 0;
  for (const KeyHelp& key : kKeys) {
    int width = keyOrArrowWidth(key.keys[0]);
    if (key.keys[1]) width += 2 + keyOrArrowWidth(key.keys[1]);
    capsWidth = std::max(capsWidth, width);
  }
  const int meaningLeft = capsLeft + capsWidth + 6;
  int row = 0;
  for (const KeyHelp& key : kKeys) {
    const int top = rowTop(row++);
    const int x = capsLeft + keyOrArrow(p, capsLeft, top, key.keys[0]);
    if (key.keys[1]) keyOrArrow(p, x + 2, top, key.keys[1]);
    print(p, key.meaning, meaningLeft, top + kGlyphInCap, kText);
  }
  // While the search field has the keyboard, only two keys are the mixer's.
  const int top = rowTop(row);
  int x = print(p, "SEARCH BOX:", capsLeft, top + kGlyphInCap, kSubject) + 5;
  x += keycap(p, x, top, "ENTER") + 3;
  x = print(p, "FIND", x, top + kGlyphInCap, kText) + 7;
  x += keycap(p, x, top, "ESC") + 3;
  print(p, "DECK KEYS", x, top + kGlyphInCap, kText);
}

// ---- the mouse ----

struct MouseHelp {
  MouseButton button;
  const char* subject;
  const char* meaning;
};
const MouseHelp kMouse[] = {
    {MouseButton::Left, "PLATTER", "CLICK: SEEK, TOP IS THE START"},
    {MouseButton::Left, "PITCH ARC", "CLICK OR DRAG: PITCH"},
    {MouseButton::Left, "VOLUME PAD", "DRAG: LEVELS OF DECK A AND B"},
    {MouseButton::Left, "BEAT DISPLAY", "LEFT: SCRATCH ACTIVE DECK"},
    {MouseButton::Right, "BEAT DISPLAY", "RIGHT: SCRATCH OTHER DECK"},
    {MouseButton::Left, "TRACKS", "DRAG ONTO A PLATTER: LOAD"},
    {MouseButton::Left, "TWO TRACKS", "2ND ONE TO THE EMPTY DECK"},
    {MouseButton::Left, "TRACKS", "DRAG INTO THE PLAYLIST"},
    {MouseButton::Left, "DOUBLE CLICK", "LOADS AN EMPTY DECK"},
    {MouseButton::Left, "TOOLBAR", "CLICK A KEY: CHOOSE VIEW"},
};

struct ButtonHelp {
  const char* legend;
  const char* meaning;  // null: a second button follows instead
  const char* second;
};
// The deck buttons, two to a row.
const ButtonHelp kDeckButtons[][2] = {
    {{"SYNC", "TEMPO + BEATS", nullptr}, {"JUMP", "ONE BEAT ON", nullptr}},
    {{"MEMO", "SET CUE POINT", nullptr}, {"CUE", "GO TO CUE", nullptr}},
    {{"LOCK", "KEEP THE BPM", nullptr}, {"0", "PITCH TO 0%", nullptr}},
    {{"DECK", "MAKE ACTIVE", nullptr}, {"PLAY", nullptr, "PAUSE"}},
};

void paintMouse(QPainter& p) {
  const int iconLeft = kMousePane.left + 5;
  const int subjectLeft = iconLeft + 11;
  int subjectWidth = 0;
  for (const MouseHelp& help : kMouse) {
    subjectWidth = std::max(subjectWidth, printedWidth(QString::fromLatin1(help.subject)));
  }
  const int meaningLeft = subjectLeft + subjectWidth + 7;
  int row = 0;
  for (const MouseHelp& help : kMouse) {
    const int top = rowTop(row++);
    mouseIcon(p, iconLeft, top, help.button);
    print(p, help.subject, subjectLeft, top + kGlyphInCap, kSubject);
    print(p, help.meaning, meaningLeft, top + kGlyphInCap, kText);
  }
  const int half = (kMousePane.right - kMousePane.left) / 2;
  for (const auto& pair : kDeckButtons) {
    const int top = rowTop(row++);
    for (int column = 0; column < 2; ++column) {
      const ButtonHelp& help = pair[column];
      const int x = column == 0 ? iconLeft : kMousePane.left + half + 2;
      const int width = deckButton(p, x, top, help.legend);
      if (help.meaning) print(p, help.meaning, x + width + 4, top + kGlyphInCap, kText);
      if (help.second) deckButton(p, x + width + 3, top, help.second);
    }
  }
}

// ---- the browser's buttons, the automatic mix and the mixing table ----

struct BrowserButtonHelp {
  int bitmap;
  const char* lines[2];
};
const BrowserButtonHelp kBrowserButtons[3][2] = {
    {{skin::BITMAP_FROM_DESKTOP, {"TREE FROM", "THE DESKTOP"}},
     {skin::BITMAP_RANDOMIZE, {"SHUFFLE THE", "PLAYLIST"}}},
    {{skin::BITMAP_FROM_FOLDER, {"TREE FROM", "THIS FOLDER"}},
     {skin::BITMAP_REMOVE_PLAYED, {"REMOVE THE", "PLAYED ONES"}}},
    {{skin::BITMAP_LOAD_PLAYLIST, {"LOAD A", "PLAYLIST"}},
     {skin::BITMAP_SAVE_PLAYLIST, {"SAVE THE", "PLAYLIST"}}},
};

// A button picture as it sits on its raised button.
void browserButton(QPainter& p, int x, int top, int bitmap) {
  QImage picture = drawButtonBitmap(bitmap);
  const QRgb key = picture.pixel(0, picture.height() - 1);
  for (int y = 0; y < picture.height(); ++y) {
    for (int px = 0; px < picture.width(); ++px) {
      if (picture.pixel(px, y) == key) picture.setPixel(px, y, kButtonFace.rgb());
    }
  }
  p.drawImage(x, top, picture);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const int size = picture.width();
  p.fillRect(QRect(x, top, size - 1, 1), QColor(255, 255, 255));
  p.fillRect(QRect(x, top, 1, size - 1), QColor(255, 255, 255));
  p.fillRect(QRect(x + 1, top + size - 2, size - 2, 1), QColor(128, 128, 128));
  p.fillRect(QRect(x + size - 2, top + 1, 1, size - 2), QColor(128, 128, 128));
  p.fillRect(QRect(x, top + size - 1, size, 1), QColor(0, 0, 0));
  p.fillRect(QRect(x + size - 1, top, 1, size), QColor(0, 0, 0));
  p.restore();
}

struct TextHelp {
  const char* subject;
  const char* meaning;
};
const TextHelp kAutoMix[] = {
    {"AUTO MIX", "NEXT TRACK IN AT 80%"},
    {"AUTO BPM", "MATCH TEMPO ON LOAD"},
    {"MIX NOW !", "START OR STOP A MIX"},
    {"LONG, SHORT", "OVERLAP OF THE DECKS"},
};
const TextHelp kMixingTable[] = {
    {"STICK", "RING ON THE VOLUME PAD"},
    {"BUTTON 1", "HELD: THE LEVELS FOLLOW"},
    {"BUTTON 1+2", "SYNC THE ACTIVE DECK"},
};

int paintTextRows(QPainter& p, int top, const TextHelp* rows, int count) {
  const int left = kBrowserPane.left + 5;
  int subjectWidth = 0;
  for (int i = 0; i < count; ++i) {
    subjectWidth = std::max(subjectWidth, printedWidth(QString::fromLatin1(rows[i].subject)));
  }
  for (int i = 0; i < count; ++i) {
    print(p, rows[i].subject, left, top, kSubject);
    print(p, rows[i].meaning, left + subjectWidth + 6, top, kText);
    top += kLinePitch;
  }
  return top;
}

void paintBrowserButtons(QPainter& p) {
  const int half = (kBrowserPane.right - kBrowserPane.left) / 2;
  int top = rowTop(0) - 1;
  for (const auto& pair : kBrowserButtons) {
    for (int column = 0; column < 2; ++column) {
      const BrowserButtonHelp& help = pair[column];
      const int x = kBrowserPane.left + 5 + column * half;
      browserButton(p, x, top, help.bitmap);
      for (int line = 0; line < 2; ++line) {
        print(p, help.lines[line], x + 25, top + 2 + line * 10, kText);
      }
    }
    top += 24;
  }
  top += 2;
  paintSubheading(p, kBrowserPane, top, "AUTOMATIC MIX (F3)");
  top = paintTextRows(p, top + 11, kAutoMix, int(std::size(kAutoMix)));
  top += 2;
  paintSubheading(p, kBrowserPane, top, "MIXING TABLE");
  paintTextRows(p, top + 11, kMixingTable, int(std::size(kMixingTable)));
}

}  // namespace

QImage drawHelpPicture() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  paintPlate(p);
  paintViews(p);
  for (const Pane& pane : {kKeysPane, kMousePane, kBrowserPane}) paintPane(p, pane);
  paintKeyboard(p);
  paintMouse(p);
  paintBrowserButtons(p);
  return image;
}

}  // namespace mixotron::skinart
