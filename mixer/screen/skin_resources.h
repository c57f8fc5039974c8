#pragma once

// The skin's pictures, bitmaps, cursors and icon as the mixer finds them among its
// Qt resources (library mixotron_skin_resources, drawn at build time by
// resources/skin). This header only names them; it needs no Qt and loads nothing.
//
// Raw pictures: no header, width x height little-endian 16-bit words, bit 15 clear,
// red in bits 14..10, green 9..5, blue 4..0, rows stored bottom-up (the first row of
// the data is the bottom row of the picture). Load them as QImage::Format_RGB555
// and mirror them vertically.
//
// Bitmaps, cursors and icon images are PNG files. A marker is drawn with its mask
// first (AND: the mask is white where the background shows, black where the marker
// lies), then the marker itself (OR: it is black outside its shape).

namespace mixotron::skin {

struct RawPicture {
  int id;
  int width;
  int height;
  const char* path;
};

struct BitmapPicture {
  int id;
  int width;
  int height;
  const char* path;
};

// Cursors are 32x32 and use black, white and see-through pixels only.
struct CursorPicture {
  int id;
  int hotX;
  int hotY;
  const char* path;
};

struct IconPicture {
  int id;
  int size;
  const char* path;
};

inline constexpr int RAW_STARTUP = 164;        // 800x600, shown once while starting
inline constexpr int RAW_TOP = 170;            // 800x300, upper half of the screen
inline constexpr int RAW_TOP_PRESSED = 169;    // 800x50, toolbar strip pressed
inline constexpr int RAW_PANEL_0 = 166;        // 800x300, deck panel, deck 0 active
inline constexpr int RAW_PANEL_1 = 168;        // 800x300, deck panel, deck 1 active
inline constexpr int RAW_PRESSED_0 = 165;      // 400x300, panel 166 columns 200..599 pressed
inline constexpr int RAW_PRESSED_1 = 167;      // 400x300, panel 168 columns 200..599 pressed
inline constexpr int PRESSED_FIRST_COLUMN = 200;

inline constexpr int BITMAP_PITCH_MARKER = 150;
inline constexpr int BITMAP_PITCH_MARKER_MASK = 152;
inline constexpr int BITMAP_PAD_MARKER = 161;
inline constexpr int BITMAP_PAD_MARKER_MASK = 162;

// The browser's pictures. The button pictures sit on a flat key colour, the colour
// of their bottom-left pixel, which the mixer replaces by the button face; no other
// pixel has that colour.
inline constexpr int BITMAP_FROM_FOLDER = 139;     // 20x20, tree from the selected folder
inline constexpr int BITMAP_FROM_DESKTOP = 140;    // 20x20, tree from the desktop
inline constexpr int BITMAP_RANDOMIZE = 143;       // 20x20, shuffle the playlist
inline constexpr int BITMAP_REMOVE_PLAYED = 144;   // 20x20, remove the tracks already played
inline constexpr int BITMAP_LOAD_PLAYLIST = 145;   // 20x20, load a playlist
inline constexpr int BITMAP_SAVE_PLAYLIST = 146;   // 20x20, save a playlist
inline constexpr int BITMAP_SEARCH = 148;          // 105x27, spectacles and "Search"
inline constexpr int kButtonBitmaps[] = {BITMAP_FROM_FOLDER,   BITMAP_FROM_DESKTOP,
                                         BITMAP_RANDOMIZE,     BITMAP_REMOVE_PLAYED,
                                         BITMAP_LOAD_PLAYLIST, BITMAP_SAVE_PLAYLIST,
                                         BITMAP_SEARCH};
// Four 16x16 track icons side by side (known, new, played, playlist file); pure
// blue is see-through and appears only around the icons.
inline constexpr int BITMAP_TRACK_ICONS = 142;
inline constexpr int TRACK_ICON_SIZE = 16;
inline constexpr int TRACK_ICON_COUNT = 4;
inline constexpr unsigned TRACK_ICON_SEE_THROUGH = 0x0000FF;  // RGB(0, 0, 255)
inline constexpr int BITMAP_HELP = 160;            // 719x225, the help picture

inline constexpr int CURSOR_DROP_ONE = 154;
inline constexpr int CURSOR_DROP_MANY = 155;
inline constexpr int CURSOR_NO_DROP_ONE = 156;
inline constexpr int CURSOR_NO_DROP_MANY = 158;
inline constexpr int CURSOR_SCRATCH = 173;
inline constexpr int CURSOR_SIZE = 32;

inline constexpr int ICON_PROGRAM = 107;

inline constexpr RawPicture kRawPictures[] = {
    {RAW_STARTUP, 800, 600, ":/skin/rcdata/164.raw"},
    {RAW_TOP, 800, 300, ":/skin/rcdata/170.raw"},
    {RAW_TOP_PRESSED, 800, 50, ":/skin/rcdata/169.raw"},
    {RAW_PANEL_0, 800, 300, ":/skin/rcdata/166.raw"},
    {RAW_PANEL_1, 800, 300, ":/skin/rcdata/168.raw"},
    {RAW_PRESSED_0, 400, 300, ":/skin/rcdata/165.raw"},
    {RAW_PRESSED_1, 400, 300, ":/skin/rcdata/167.raw"},
};

inline constexpr BitmapPicture kBitmaps[] = {
    {BITMAP_PITCH_MARKER, 16, 16, ":/skin/bitmap/150.png"},
    {BITMAP_PITCH_MARKER_MASK, 16, 16, ":/skin/bitmap/152.png"},
    {BITMAP_PAD_MARKER, 11, 11, ":/skin/bitmap/161.png"},
    {BITMAP_PAD_MARKER_MASK, 11, 11, ":/skin/bitmap/162.png"},
    {BITMAP_FROM_FOLDER, 20, 20, ":/skin/bitmap/139.png"},
    {BITMAP_FROM_DESKTOP, 20, 20, ":/skin/bitmap/140.png"},
    {BITMAP_TRACK_ICONS, 64, 16, ":/skin/bitmap/142.png"},
    {BITMAP_RANDOMIZE, 20, 20, ":/skin/bitmap/143.png"},
    {BITMAP_REMOVE_PLAYED, 20, 20, ":/skin/bitmap/144.png"},
    {BITMAP_LOAD_PLAYLIST, 20, 20, ":/skin/bitmap/145.png"},
    {BITMAP_SAVE_PLAYLIST, 20, 20, ":/skin/bitmap/146.png"},
    {BITMAP_SEARCH, 105, 27, ":/skin/bitmap/148.png"},
    {BITMAP_HELP, 719, 225, ":/skin/bitmap/160.png"},
};

// Hot spots: the arrow tip for the two drop cursors, the middle of the forbidding
// sign for the two refusals, the middle of the hand (between its two arrows) for
// the scratch hand.
inline constexpr CursorPicture kCursors[] = {
    {CURSOR_DROP_ONE, 0, 0, ":/skin/cursor/154.png"},
    {CURSOR_DROP_MANY, 0, 0, ":/skin/cursor/155.png"},
    {CURSOR_NO_DROP_ONE, 11, 11, ":/skin/cursor/156.png"},
    {CURSOR_NO_DROP_MANY, 11, 11, ":/skin/cursor/158.png"},
    {CURSOR_SCRATCH, 16, 16, ":/skin/cursor/173.png"},
};

inline constexpr IconPicture kIcons[] = {
    {ICON_PROGRAM, 16, ":/skin/icon/107-16.png"},
    {ICON_PROGRAM, 32, ":/skin/icon/107-32.png"},
    {ICON_PROGRAM, 64, ":/skin/icon/107-64.png"},
};

// True when every picture listed here is among the program's resources, that is
// when the program links mixotron_skin_resources.
bool resourcesLinked();

inline constexpr long rawByteCount(const RawPicture& picture) {
  return static_cast<long>(picture.width) * picture.height * 2;
}

inline constexpr const RawPicture* findRawPicture(int id) {
  for (const RawPicture& picture : kRawPictures) {
    if (picture.id == id) return &picture;
  }
  return nullptr;
}

inline constexpr const BitmapPicture* findBitmap(int id) {
  for (const BitmapPicture& picture : kBitmaps) {
    if (picture.id == id) return &picture;
  }
  return nullptr;
}

inline constexpr const CursorPicture* findCursor(int id) {
  for (const CursorPicture& cursor : kCursors) {
    if (cursor.id == id) return &cursor;
  }
  return nullptr;
}

}  // namespace mixotron::skin
