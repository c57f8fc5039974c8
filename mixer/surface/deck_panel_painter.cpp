#include "mixer/surface/deck_panel_painter.h"

#include "mixer/browser/track_entry.h"
#include "mixer/deck/deck_host.h"
#include "mixer/surface/deck_panel_layout.h"
#include "mixer/surface/panel_geometry.h"
#include "mixer/surface/panel_texts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

namespace mixotron {

namespace {

QRect toQRect(const PixelRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A painter on the frame, clipped to `clip`, writing with `font` in `colour`.
void prepareText(QPainter& painter, const PixelRect& clip, const QFont& font,
                 const QColor& colour) {
  painter.setClipRect(toQRect(clip));
  painter.setFont(font);
  painter.setPen(colour);
}

// `text` broken at word boundaries into lines of at most `width` pixels, at most
// `maxLines` of them; when it needs more, the last line ends in an ellipsis.
QStringList wrapWithEllipsis(const QString& text, const QFont& font, int width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() == maxLines - 1) {
      // The last line that fits takes the rest of the text, cut with an ellipsis.
      lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(),
                                                 Qt::ElideRight, width));
      break;
    }
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines;
}

void drawSingleLine(QPainter& painter, const QRect& rect, const QString& text) {
  const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
  painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void drawWrapped(QPainter& painter, const QRect& rect, const QString& text) {
  const QFontMetrics metrics = painter.fontMetrics();
  const int lineHeight = metrics.height();
  // A last line that does not wholly fit is shown cut, as word-broken text is.
  const int maxLines = std::max(1, (rect.height() + lineHeight - 1) / lineHeight);
  int top = rect.top();
  for (const QString& line : wrapWithEllipsis(text, painter.font(), rect.width(), maxLines)) {
    painter.drawText(QRect(rect.left(), top, rect.width(), lineHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
    top += lineHeight;
  }
}

}  // namespace

DeckPanelPainter::DeckPanelPainter(QImage& frame, const QImage& background, const PanelFonts& fonts)
    : frame_(frame), background_(background), fonts_(fonts) {}

void DeckPanelPainter::copyBackground() {
  QPainter painter(&frame_);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(0, 0), background_);
}

PixelRect DeckPanelPainter::erase(const PixelRect& rect) {
  QPainter painter(&frame_);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(rect.left, rect.top), background_, toQRect(rect));
  return rect;
}

PixelRect DeckPanelPainter::drawTimeBox(int deck, int notice, const DeckReadout& readout) {
  const PixelRect box = kDeckPanelPlaces[deck].timeBox;
  erase(box);
  QPainter painter(&frame_);
  prepareText(painter, box, fonts_.medium, kTimeColour);
  if (const char* text = noticeText(notice)) {
    // Centred both ways: measure the wrapped text, then move it down by half of
    // the room that is left.
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QRect measured = painter.fontMetrics().boundingRect(toQRect(box), flags, text);
    const int down = (box.height() - measured.height()) / 2;
    painter.drawText(QRect(box.left, box.top + down, box.width(), measured.height()), flags, text);
  } else if (notice == NOTICE_NONE) {
    for (const PanelLine& line : timeBoxLines(readout)) {
      painter.drawText(QRect(box.left, box.top + line.offset, box.width(), box.height()),
                       Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, fromUtf8(line.text));
    }
  }
  return box;
}

PixelRect DeckPanelPainter::drawTempoBox(int deck, const DeckReadout& readout) {
  const PixelRect box = kDeckPanelPlaces[deck].tempoBox;
  erase(box);
  QPainter painter(&frame_);
  prepareText(painter, box, fonts_.large, kTimeColour);
  for (const PanelLine& line : tempoBoxLines(readout)) {
    painter.drawText(QRect(box.left, box.top + line.offset, box.width(), box.height()),
                     Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, fromUtf8(line.text));
  }
  return box;
}

PixelRect DeckPanelPainter::drawTitle(int deck, const TrackEntry* entry) {
  const PixelRect box = kDeckPanelPlaces[deck].titleBox;
  erase(box);
  if (!entry || (entry->title.empty() && entry->artist.empty())) return box;
  QPainter painter(&frame_);
  prepareText(painter, box, fonts_.medium, kTitleColour);
  const QString title = fromUtf8(entry->title);
  if (entry->artist.empty()) {
    drawWrapped(painter, toQRect(box), title);
    return box;
  }
  const int split = box.top + kArtistLineHeight;
  drawSingleLine(painter, QRect(box.left, split, box.width(), box.bottom - split), title);
  painter.setPen(kArtistColour);
  drawSingleLine(painter, QRect(box.left, box.top, box.width(), kArtistLineHeight),
                 fromUtf8(entry->artist));
  return box;
}

PixelRect DeckPanelPainter::drawPlatter(int deck, PixelPoint handEnd, const QPen& pen) {
  const PixelRect platter = kDeckPanelPlaces[deck].platter;
  erase(platter);
  QPainter painter(&frame_);
  painter.setClipRect(toQRect(platter));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(pen);
  // Through pixel centres, so the antialiased hand is as crisp as a drawn one.
  const QPointF centre(platter.left + kPlatterHandLength + 0.5,
                       platter.top + kPlatterHandLength + 0.5);
  const QPointF end(platter.left + handEnd.x + 0.5, platter.top + handEnd.y + 0.5);
  painter.drawLine(centre, end);
  return platter;
}

PixelRect DeckPanelPainter::drawMarker(PixelPoint topLeft, const QImage& marker,
                                       const QImage& mask) {
  QPainter painter(&frame_);
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.drawImage(QPoint(topLeft.x, topLeft.y), mask);
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  painter.drawImage(QPoint(topLeft.x, topLeft.y), marker);
  return {topLeft.x, topLeft.y, topLeft.x + marker.width(), topLeft.y + marker.height()};
}

PixelRect DeckPanelPainter::drawPitchText(int deck, int pitch) {
  const PixelRect box = kDeckPanelPlaces[deck].pitchTextBox;
  erase(box);
  QPainter painter(&frame_);
  prepareText(painter, box, fonts_.small, kPitchTextColour);
  painter.drawText(toQRect(box), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   fromUtf8(pitchPercentText(pitch)));
  return box;
}

PixelRect DeckPanelPainter::drawRecording(const std::string& line) {
  erase(kRecordingBox);
  if (line.empty()) return kRecordingBox;
  QPainter painter(&frame_);
  prepareText(painter, kRecordingBox, fonts_.small, kRecordingColour);
  drawSingleLine(painter, toQRect(kRecordingBox), fromUtf8(line));
  return kRecordingBox;
}

PixelRect DeckPanelPainter::drawKeyLock(int deck, bool on) {
  const PixelRect box = kKeyLockBoxes[deck];
  erase(box);
  if (!on) return box;
  QPainter painter(&frame_);
  prepareText(painter, box, fonts_.small, kTimeColour);
  drawSingleLine(painter, toQRect(box), QStringLiteral("KEY"));
  return box;
}

void DeckPanelPainter::drawRing(PixelPoint centre) {
  for (const PixelPoint& offset : kRingOffsets) {
    const int x = centre.x + offset.x;
    const int y = centre.y + offset.y;
    if (frame_.valid(x, y)) frame_.setPixel(x, y, kRingColour.rgb());
  }
}

}  // namespace mixotron
