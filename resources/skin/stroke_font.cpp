#include "resources/skin/stroke_font.h"

#include <QPainter>
#include <QTransform>

#include <cctype>
#include <cstdlib>

namespace mixotron::skinart {

namespace {

// A letter: its width in grid units and its strokes. "M x y" starts a stroke,
// "L x y" draws to a point, "Z" closes the stroke, "D x y" sets a dot. y grows
// downwards from the top of the capitals (0) to the base line (6).
struct Glyph {
  char letter;
  qreal width;
  const char* strokes;
};

constexpr Glyph kGlyphs[] = {
    {'A', 4, "M0 6 L0 1 L1 0 L3 0 L4 1 L4 6 M0 3 L4 3"},
    {'B', 4, "M0 0 L3 0 L4 1 L4 2 L3 3 L0 3 M3 3 L4 4 L4 5 L3 6 L0 6 L0 0"},
    {'C', 4, "M4 1 L3 0 L1 0 L0 1 L0 5 L1 6 L3 6 L4 5"},
    {'D', 4, "M0 0 L3 0 L4 1 L4 5 L3 6 L0 6 Z"},
    {'E', 4, "M4 0 L0 0 L0 6 L4 6 M0 3 L3 3"},
    {'F', 4, "M4 0 L0 0 L0 6 M0 3 L3 3"},
    {'G', 4, "M4 1 L3 0 L1 0 L0 1 L0 5 L1 6 L3 6 L4 5 L4 3 L2 3"},
    {'H', 4, "M0 0 L0 6 M4 0 L4 6 M0 3 L4 3"},
    {'I', 2, "M0 0 L2 0 M1 0 L1 6 M0 6 L2 6"},
    {'J', 4, "M4 0 L4 5 L3 6 L1 6 L0 5"},
    {'K', 4, "M0 0 L0 6 M4 0 L1 3 L0 3 M1 3 L4 6"},
    {'L', 4, "M0 0 L0 6 L4 6"},
    {'M', 4, "M0 6 L0 0 L2 3 L4 0 L4 6"},
    {'N', 4, "M0 6 L0 0 L4 6 L4 0"},
    {'O', 4, "M1 0 L3 0 L4 1 L4 5 L3 6 L1 6 L0 5 L0 1 Z"},
    {'P', 4, "M0 6 L0 0 L3 0 L4 1 L4 2 L3 3 L0 3"},
    {'Q', 4, "M1 0 L3 0 L4 1 L4 5 L3 6 L1 6 L0 5 L0 1 Z M2 4 L4 6"},
    {'R', 4, "M0 6 L0 0 L3 0 L4 1 L4 2 L3 3 L0 3 M2 3 L4 6"},
    {'S', 4, "M4 1 L3 0 L1 0 L0 1 L0 2 L1 3 L3 3 L4 4 L4 5 L3 6 L1 6 L0 5"},
    {'T', 4, "M0 0 L4 0 M2 0 L2 6"},
    {'U', 4, "M0 0 L0 5 L1 6 L3 6 L4 5 L4 0"},
    {'V', 4, "M0 0 L0 3 L2 6 L4 3 L4 0"},
    {'W', 4, "M0 0 L0 6 L2 3 L4 6 L4 0"},
    {'X', 4, "M0 0 L0 1 L4 5 L4 6 M4 0 L4 1 L0 5 L0 6"},
    {'Y', 4, "M0 0 L0 1 L2 3 L4 1 L4 0 M2 3 L2 6"},
    {'Z', 4, "M0 0 L4 0 L4 1 L0 5 L0 6 L4 6"},
    {'0', 4, "M1 0 L3 0 L4 1 L4 5 L3 6 L1 6 L0 5 L0 1 Z M3 2 L1 4"},
    {'1', 3, "M0 1 L1.5 0 L1.5 6 M0 6 L3 6"},
    {'2', 4, "M0 1 L1 0 L3 0 L4 1 L4 2 L0 6 L4 6"},
    {'3', 4, "M0 1 L1 0 L3 0 L4 1 L4 2 L3 3 L1 3 M3 3 L4 4 L4 5 L3 6 L1 6 L0 5"},
    {'4', 4, "M3 6 L3 0 L0 4 L4 4"},
    {'5', 4, "M4 0 L0 0 L0 3 L3 3 L4 4 L4 5 L3 6 L1 6 L0 5"},
    {'6', 4, "M4 1 L3 0 L1 0 L0 1 L0 5 L1 6 L3 6 L4 5 L4 4 L3 3 L0 3"},
    {'7', 4, "M0 0 L4 0 L4 1 L1 4 L1 6"},
    {'8', 4, "M1 3 L0 2 L0 1 L1 0 L3 0 L4 1 L4 2 L3 3 L1 3 L0 4 L0 5 L1 6 L3 6 L4 5 L4 4 L3 3"},
    {'9', 4, "M4 3 L1 3 L0 2 L0 1 L1 0 L3 0 L4 1 L4 5 L3 6 L1 6 L0 5"},
    {'+', 4, "M0 3 L4 3 M2 1 L2 5"},
    {'-', 3, "M0 3 L3 3"},
    {'.', 0, "D0 6"},
    {',', 1, "M1 5 L1 6 L0 7"},
    {':', 0, "D0 1.5 D0 5"},
    {'!', 0, "M0 0 L0 4 D0 6"},
    {'?', 4, "M0 1 L1 0 L3 0 L4 1 L4 2 L2 3.5 L2 4 D2 6"},
    {'%', 4, "M0 6 L4 0 D0 0.5 D4 5.5"},
    {'/', 3, "M0 6 L3 0"},
    {'\'', 0, "M0 0 L0 1.5"},
    {'&', 4, "M4 6 L1 2 L1 1 L2 0 L3 1 L3 2 L0 4 L0 5 L1 6 L2 6 L4 4"},
    {'(', 2, "M2 0 L1 1 L1 5 L2 6"},
    {')', 2, "M0 0 L1 1 L1 5 L0 6"},
};

constexpr qreal kSpaceWidth = 2.0;

const Glyph* findGlyph(QChar letter) {
  const char wanted = char(std::toupper(static_cast<unsigned char>(letter.toLatin1())));
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.letter == wanted) return &glyph;
  }
  return nullptr;
}

// Adds a glyph's strokes to `path`, shifted right by `left` units.
void addGlyph(QPainterPath& path, const Glyph& glyph, qreal left) {
  const char* cursor = glyph.strokes;
  while (*cursor) {
    const char command = *cursor++;
    if (command == ' ') continue;
    if (command == 'Z') {
      path.closeSubpath();
      continue;
    }
    char* end = nullptr;
    const qreal x = std::strtod(cursor, &end) + left;
    cursor = end;
    const qreal y = std::strtod(cursor, &end);
    cursor = end;
    if (command == 'M') {
      path.moveTo(x, y);
    } else if (command == 'L') {
      path.lineTo(x, y);
    } else if (command == 'D') {
      path.moveTo(x, y);
      path.lineTo(x + 0.001, y);
    }
  }
}

}  // namespace

QPainterPath letteringPath(const QString& text, const Lettering& style) {
  QPainterPath units;
  qreal left = 0;
  bool first = true;
  for (const QChar letter : text) {
    if (!first) left += style.gap / style.condense;
    first = false;
    if (letter == QLatin1Char(' ')) {
      left += kSpaceWidth;
      continue;
    }
    const Glyph* glyph = findGlyph(letter);
    if (!glyph) continue;
    addGlyph(units, *glyph, left);
    left += glyph->width;
  }
  // Slant about the base line, so the letters lean right from where they stand.
  const QTransform shear(1, 0, -style.slant, 1, 6.0 * style.slant, 0);
  QTransform place;
  place.scale(style.unit * style.condense, style.unit);
  return (shear * place).map(units);
}

qreal letteringWidth(const QString& text, const Lettering& style) {
  qreal units = 0;
  bool first = true;
  for (const QChar letter : text) {
    if (!first) units += style.gap / style.condense;
    first = false;
    if (letter == QLatin1Char(' ')) {
      units += kSpaceWidth;
      continue;
    }
    if (const Glyph* glyph = findGlyph(letter)) units += glyph->width;
  }
  return units * style.unit * style.condense;
}

QPainterPath placedLettering(const QString& text, qreal x, qreal top, Align align,
                             const Lettering& style) {
  const qreal width = letteringWidth(text, style);
  qreal left = x;
  if (align == Align::Centre) left = x - width / 2.0;
  if (align == Align::Right) left = x - width;
  return letteringPath(text, style).translated(left + 0.5, top + 0.5);
}

QPen roundPen(const QColor& colour, qreal width) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void drawLettering(QPainter& painter, const QString& text, qreal x, qreal top, Align align,
                   const Lettering& style, const QColor& colour, qreal penWidth) {
  painter.save();
  painter.setPen(roundPen(colour, penWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(placedLettering(text, x, top, align, style));
  painter.restore();
}

}  // namespace mixotron::skinart
