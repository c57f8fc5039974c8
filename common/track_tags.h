#pragma once

#include <string>

namespace mixotron {

// What a music file's own tags say about it: ID3v2 and ID3v1 (MP3, and the ID3
// chunks of WAV and AIFF), Vorbis comments (FLAC, Ogg Vorbis, Opus), MP4 atoms (M4A,
// AAC in MP4) and RIFF INFO (WAV). Texts are UTF-8, with blanks and control
// characters trimmed at both ends and those inside turned into spaces, so that a
// list cell shows one line; several values of one tag are joined with ", ".
struct TrackTags {
  std::string title;   // empty when the file has no title tag
  std::string artist;  // empty when the file has no artist tag
  float bpm = 0.0f;    // the tempo tag (TBPM, BPM, tmpo) in beats per minute; 0 when
                       // there is none or it is no tempo (not a number, <= 0, >= 1000)
};

// Reads the tags of the file at `path`. Never throws: a missing, unreadable,
// damaged or unknown file, or anything but a regular file (a pipe would block the
// reader), gives empty tags. Safe to call from several threads at once, each on
// its own file.
TrackTags readTrackTags(const std::string& path);

// The tempo a tag text names: "128", " 127.5 ", "127,5" (a decimal comma, as some
// taggers write under their locale); 0 when it names none.
float tempoOfTagText(const std::string& text);

}  // namespace mixotron
