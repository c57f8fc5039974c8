#!/usr/bin/env bash
# Puts every Debian package that building, running and testing Mixotron needs on
# this machine. Quick when everything is already there: apt is only asked when a
# package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libsdl2-dev libasound2-dev libmpg123-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-dejavu-extra
  lame sox mpg123
  locales
  qt6-svg-dev
  desktop-file-utils appstream lintian dpkg-dev man-db
  ccache
  libavformat-dev libavcodec-dev libavutil-dev libsoxr-dev libtag1-dev
  librubberband-dev libsndfile1-dev librtmidi-dev libjack-jackd2-dev
  jackd2 flac ffmpeg opus-tools vorbis-tools xdg-user-dirs
  aubio-tools bpm-tools soundstretch fluidsynth fluid-soundfont-gm python3
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
