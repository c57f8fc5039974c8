#pragma once

#include <QByteArray>
#include <QImage>

// The mixer's raw picture format: no header, one little-endian 16-bit word per
// pixel with bit 15 clear, red in bits 14..10, green 9..5, blue 4..0, rows stored
// bottom-up (the first row of the data is the picture's bottom row), no padding.

namespace mixotron::skinart {

// Converts a picture to the raw format. Each channel keeps its top five bits after
// a 4x4 ordered dither, so soft gradients do not band; a channel value that is a
// multiple of 8 (and 255) converts exactly, with no dither pattern, which keeps
// flat boxes flat. The dither follows the picture's own coordinates plus the given
// origin, so a crop of a larger picture dithers exactly like the larger picture.
QByteArray encodeRaw555(const QImage& picture, int originX = 0, int originY = 0);

// Reads raw data back into a top-down 32-bit picture the way the mixer shows it;
// a null picture when the size does not match.
QImage decodeRaw555(const QByteArray& data, int width, int height);

}  // namespace mixotron::skinart
