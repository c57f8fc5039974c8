#pragma once

#include "mixer/screen/pixel_rect.h"

namespace mixotron {

// The browser panel's views, chosen with F1..F6 and the toolbar's view icons.
enum BrowserView : int {
  VIEW_MIXER = 0,     // the beat display alone
  VIEW_FILES = 1,     // folder tree and file list
  VIEW_PLAYLIST = 2,  // view 1 plus the playlist and the automatic mix
  VIEW_HISTORY = 3,
  VIEW_DATABASE = 4,
  VIEW_HELP = 5,
};

// The panel's controls by identifier.
enum BrowserControl : int {
  IDC_FOLDER_TREE = 130,
  IDC_FILE_LIST = 131,
  IDC_FROM_DESKTOP = 132,
  IDC_FROM_FOLDER = 133,
  IDC_PLAYLIST = 134,
  IDC_AUTO_MIX = 135,
  IDC_AUTO_BPM = 136,
  IDC_MIX_NOW = 137,
  IDC_LONG_MIX = 138,
  IDC_SHORT_MIX = 139,
  IDC_RANDOMIZE = 140,
  IDC_REMOVE_PLAYED = 141,
  IDC_SAVE_PLAYLIST = 142,
  IDC_LOAD_PLAYLIST = 143,
  IDC_HISTORY = 144,
  IDC_SEARCH = 145,
  IDC_SEARCH_EDIT = 146,
  IDC_MATCH_COUNT = 147,
  IDC_RESULTS = 148,
  IDC_HELP_PICTURE = 158,
};

// Where each control lies on the 800x600 screen (left, top, right, bottom).
inline constexpr PixelRect kPanelRect{32, 46, 767, 289};
inline constexpr PixelRect kRebarRect{40, 74, 759, 279};
inline constexpr PixelRect kFolderTreeRect{40, 74, 252, 279};
inline constexpr PixelRect kFileListRebarRect{260, 28, 759, 233};
inline constexpr PixelRect kFromDesktopRect{40, 50, 60, 70};
inline constexpr PixelRect kFromFolderRect{68, 50, 88, 70};
inline constexpr PixelRect kPlaylistRect{388, 74, 757, 279};
inline constexpr PixelRect kAutoMixRect{252, 52, 317, 69};
inline constexpr PixelRect kAutoBpmRect{332, 52, 405, 69};
inline constexpr PixelRect kMixNowRect{420, 50, 480, 70};
inline constexpr PixelRect kLongMixRect{496, 59, 561, 71};
inline constexpr PixelRect kShortMixRect{496, 46, 561, 58};
inline constexpr PixelRect kRandomizeRect{644, 50, 664, 70};
inline constexpr PixelRect kRemovePlayedRect{672, 50, 692, 70};
inline constexpr PixelRect kSavePlaylistRect{704, 50, 724, 70};
inline constexpr PixelRect kLoadPlaylistRect{732, 50, 752, 70};
inline constexpr PixelRect kHistoryRect{40, 54, 759, 279};
inline constexpr PixelRect kSearchRect{40, 51, 145, 78};
inline constexpr PixelRect kSearchEditRect{156, 54, 593, 75};
inline constexpr PixelRect kMatchCountRect{600, 58, 761, 71};
inline constexpr PixelRect kResultsRect{40, 86, 759, 279};
inline constexpr PixelRect kHelpPictureRect{40, 54, 759, 279};

// Without the bands, the view switch places the tree and the file list itself.
inline constexpr PixelRect kFileListAloneRect{260, 54, 759, 279};
inline constexpr int kTreeWidthBeside = 212;
inline constexpr PixelRect kFileListBesidePlaylistRect{161, 74, 380, 279};
inline constexpr int kTreeWidthBesidePlaylist = 117;

// The narrowest band width the view switch keeps.
inline constexpr int kMinimumBandWidth = 8;

// The settings' column and band width slots.
inline constexpr int kFileColumnsView1 = 0;  // C0..C2
inline constexpr int kFileColumnsView2 = 3;  // C3..C5
inline constexpr int kPlaylistColumns = 6;   // C6..C8
inline constexpr int kHistoryColumns = 9;    // C9..C11
inline constexpr int kResultsColumns = 12;   // C12..C15
inline constexpr int kBandsView1 = 0;        // B0, B1
inline constexpr int kBandsView2 = 2;        // B2..B4

// The light grey of the lists and the tree with "Cool Color".
inline constexpr unsigned kCoolColor = 0xC0C0C0;

}  // namespace mixotron
