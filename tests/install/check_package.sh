#!/usr/bin/env bash
# Builds the Debian package of a finished build with CPack and checks it: the
# programs, menu entries, icons, metadata, manual pages and documents are in it
# under /usr, its dependencies were found from the linked libraries (plus the
# run-time ones named by hand), and lintian reports no error.
#   check_package.sh BUILD_FOLDER VERSION
set -euo pipefail

build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$work/mixotron_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work"; fail "no $deb"; }

[ "$(dpkg-deb -f "$deb" Package)" = mixotron ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "package section"

# shlibdeps found every library the programs link; the platform plugins, which Qt
# loads at run time, and FFmpeg, which the decoder loads with dlopen (packages
# named after the sonames' major versions), are named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
ffmpeg=()
for library in libavutil libavcodec libavformat; do
  ffmpeg+=("$library$(pkg-config --modversion "$library" | cut -d. -f1)")
done
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsdl2-2.0-0 \
               libasound2 libmpg123-0 qt6-qpa-plugins "${ffmpeg[@]}"; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] ||
    fail "Depends lacks $library: $depends"
done

dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$work/contents"
has() {
  grep -q -x -- "$1 \\./usr/$2" "$work/contents" || fail "the package lacks /usr/$2 ($1)"
}
for program in mixotron mixotron-setup cratefiler; do
  has -rwxr-xr-x "bin/$program"
  has -rw-r--r-- "share/man/man1/$program.1.gz"
done
for entry in Mixotron Setup Cratefiler; do
  has -rw-r--r-- "share/applications/org.mixotron.$entry.desktop"
done
has -rw-r--r-- share/metainfo/org.mixotron.Mixotron.metainfo.xml
for icon in mixotron mixotron-setup mixotron-cratefiler; do
  has -rw-r--r-- "share/icons/hicolor/scalable/apps/$icon.svg"
  has -rw-r--r-- "share/icons/hicolor/48x48/apps/$icon.png"
done
has -rw-r--r-- share/doc/mixotron/copyright
has -rw-r--r-- share/doc/mixotron/changelog.gz
has -rw-r--r-- share/mixotron/controllers/generic.map
if grep -v -E ' \./usr/(bin|share/(applications|metainfo|icons|man|doc|mixotron))(/|$)' "$work/contents" |
   grep -v -x -E '\S+ \./(usr/(share/)?)?'; then
  fail "the package holds files outside its places (above)"
fi

# The programs are stripped, as Debian wants them.
dpkg-deb -x "$deb" "$work/root"
for program in mixotron mixotron-setup cratefiler; do
  if readelf -S "$work/root/usr/bin/$program" | grep -q '\.debug_'; then
    fail "$program is not stripped"
  fi
done

# FFmpeg is loaded only when a file needs it: linking it would make every start
# load its hundred-odd libraries.
for program in mixotron mixotron-setup cratefiler; do
  if readelf -d "$work/root/usr/bin/$program" | grep -q 'NEEDED.*libav'; then
    fail "$program links FFmpeg"
  fi
done

status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors (above)"

echo "package: $(basename "$deb") built and checked; Depends: $depends"
