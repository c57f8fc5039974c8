#!/bin/sh
# Makes tiny tagged music files, one per format the browser lists, from a tone
# synthesised with sox, into the folder given (made at build time; none is kept in
# the repository). Each format carries the title "<Format> Title", the artist
# "<Format> Artist" and, where its tags have a tempo, a tempo of its own.
set -eu

out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -R -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 0.3 sine 440 sine 660 gain -6
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/tone.wav" "$@"; }

# ID3v2 with a tempo frame, and ID3v1 alone.
lame --quiet --nohist --noreplaygain --id3v2-only --tt "Mp3 Title" --ta "Mp3 Artist" \
  --tv TBPM=128 "$work/tone.wav" "$out/tagged.mp3"
lame --quiet --nohist --noreplaygain --id3v1-only --tt "Old Title" --ta "Old Artist" \
  "$work/tone.wav" "$out/id3v1.mp3"
lame --quiet --nohist --noreplaygain "$work/tone.wav" "$out/Name Artist - Name Title.mp3"
# Vorbis comments.
flac --silent --force -T "TITLE=Flac Title" -T "ARTIST=Flac Artist" -T "BPM=126" \
  -o "$out/tagged.flac" "$work/tone.wav"
flac --silent --force -o "$out/untagged.flac" "$work/tone.wav"
oggenc --quiet -t "Ogg Title" -a "Ogg Artist" -c "BPM=124.5" -o "$out/tagged.ogg" "$work/tone.wav"
opusenc --quiet --title "Opus Title" --artist "Opus Artist" --comment "BPM=122" \
  "$work/tone.wav" "$out/tagged.opus"
# MP4 atoms, with the tempo atom.
ff -c:a aac -b:a 64k -metadata title="M4a Title" -metadata artist="M4a Artist" \
  -metadata tmpo=120 "$out/tagged.m4a"
# ID3 chunks in WAV and AIFF, and a WAV with a RIFF INFO list only. No encoder at
# hand writes the "id3 " chunk of a WAV, so it is put together here: the ID3v2 tag
# lame writes for an MP3, as a chunk after the sound data of a plain WAV.
le32() {  # the four bytes of a number, least significant first
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) \
    $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
lame --quiet --nohist --noreplaygain --id3v2-only --tt "Wav Title" --ta "Wav Artist" \
  --tv TBPM=118 "$work/tone.wav" "$work/wavtag.mp3"
set -- $(od -An -tu1 -j6 -N4 "$work/wavtag.mp3")
tag_size=$(( ($1 << 21 | $2 << 14 | $3 << 7 | $4) + 10 ))
head -c "$tag_size" "$work/wavtag.mp3" > "$work/tag.id3"
pad=$((tag_size % 2))
wav_size=$(wc -c < "$work/tone.wav")
{
  printf 'RIFF'
  le32 $((wav_size - 8 + 8 + tag_size + pad))
  tail -c +9 "$work/tone.wav"
  printf 'id3 '
  le32 "$tag_size"
  cat "$work/tag.id3"
  if [ "$pad" = 1 ]; then printf '\000'; fi
} > "$out/tagged.wav"
ff -write_id3v2 1 -metadata title="Aiff Title" -metadata artist="Aiff Artist" \
  -metadata TBPM=116 "$out/tagged.aiff"
ff -metadata title="Info Title" -metadata artist="Info Artist" "$out/info.wav"
