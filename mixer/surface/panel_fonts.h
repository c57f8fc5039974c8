#pragma once

#include <QFont>
#include <QString>

namespace mixotron {

// The fonts the deck panel writes with.
struct PanelFonts {
  QFont small;   // pitch percentage
  QFont medium;  // times, notices, titles (and the frame's default)
  QFont large;   // tempos
};

// The widest text each font must fit into its box.
inline const QString kWidestTempoText = QStringLiteral("global: 888.8 bpm");
inline const QString kWidestTimeText = QStringLiteral("From Cue: 88:88.8");
inline const QString kWidestPitchText = QStringLiteral("+10.0%");

// The three fonts at their nominal heights, each made to fit the widest text of
// the boxes it writes in.
PanelFonts makePanelFonts();

}  // namespace mixotron
