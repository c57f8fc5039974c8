#!/usr/bin/env bash
# Installs a finished build into a staging folder (DESTDIR) as a package would,
# validates the desktop entries and the AppStream metadata, runs the installed
# programs' --version, wrong-option and no-display paths, and starts the installed
# mixer on the offscreen platform from its menu command line, checking that it
# keeps its files in the user's data folder.
#   check_install.sh BUILD_FOLDER VERSION
set -euo pipefail

build=$1
version=$2
work=$(mktemp -d)
mixer=
cleanup() {
  if [ -n "$mixer" ]; then kill "$mixer" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }
usr=$stage/usr

expected=(
  bin/mixotron bin/mixotron-setup bin/cratefiler
  share/applications/org.mixotron.Mixotron.desktop
  share/applications/org.mixotron.Setup.desktop
  share/applications/org.mixotron.Cratefiler.desktop
  share/metainfo/org.mixotron.Mixotron.metainfo.xml
  share/man/man1/mixotron.1.gz share/man/man1/mixotron-setup.1.gz share/man/man1/cratefiler.1.gz
  share/doc/mixotron/copyright share/doc/mixotron/changelog.gz
  share/mixotron/controllers/generic.map
)
for icon in mixotron mixotron-setup mixotron-cratefiler; do
  expected+=("share/icons/hicolor/scalable/apps/$icon.svg")
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$icon.png")
  done
done
for file in "${expected[@]}"; do
  [ -s "$usr/$file" ] || fail "$file is not installed"
done
[ ! -e "$usr/bin/setup" ] || fail "a bare 'setup' is installed in bin"

# Each PNG icon is a PNG of the size its folder names.
for png in "$usr"/share/icons/hicolor/*x*/apps/*.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  header=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
  printf -v want '%08x%08x' "${size%x*}" "${size#*x}"
  [ "$header" = "$want" ] || fail "$png is not ${size} (IHDR $header)"
done
for svg in "$usr"/share/icons/hicolor/scalable/apps/*.svg; do
  grep -q "<svg" "$svg" || fail "$svg is no SVG"
  ! grep -q "url(#)" "$svg" || fail "$svg refers to a paint it does not define"
done

desktop-file-validate "$usr"/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/org.mixotron.Mixotron.metainfo.xml" \
  >"$work/appstream.log" || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The command line of every installed program.
for program in mixotron mixotron-setup cratefiler; do
  out=$("$usr/bin/$program" --version) || fail "$program --version exited with $?"
  [ "$out" = "$program (Mixotron) $version" ] || fail "$program --version said '$out'"
  help=$("$usr/bin/$program" --help) || fail "$program --help exited with $?"
  [[ "$help" == "Usage: $program [OPTION]..."* ]] || fail "$program --help said '$help'"

  status=0
  err=$("$usr/bin/$program" --no-such-option 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] || fail "$program --no-such-option exited with $status"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$program wrong option: '$err'"

  status=0
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/$program" 2>&1) || status=$?
  [ "$status" -eq 1 ] || fail "$program without a display exited with $status"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [[ "$err" == "$program: no display"* ]] ||
    fail "$program without a display said '$err'"
done

# The mixer as the menu starts it: the Exec line of its desktop entry, with the
# installed program, from a folder that is not the data folder.
exec_line=$(sed -n 's/^Exec=//p' "$usr/share/applications/org.mixotron.Mixotron.desktop")
read -r -a command <<<"$exec_line"
[ "${command[0]}" = mixotron ] || fail "the menu starts '${command[0]}'"
command[0]=$usr/bin/mixotron
home=$work/home
mkdir -p "$home/.config/Mixotron" "$work/runtime" "$work/elsewhere"
chmod 700 "$work/runtime"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mixotron]\n"Use DirectDraw"=dword:00000000\n' \
  >"$home/.config/Mixotron/Mixotron.reg"
(cd "$work/elsewhere" &&
   exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
     QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "${command[@]}") \
  >"$work/mixer.log" 2>&1 &
mixer=$!
data=$home/.local/share/Mixotron
# Running: it has read (and so created) its track cache, in the data folder.
for _ in $(seq 200); do
  [ -e "$data/Mixotron.idb" ] && break
  kill -0 "$mixer" 2>/dev/null || break
  sleep 0.1
done
[ -e "$data/Mixotron.idb" ] || { cat "$work/mixer.log"; fail "the mixer made no Mixotron.idb in $data"; }
kill -TERM "$mixer"
status=0
wait "$mixer" || status=$?
mixer=
[ "$status" -eq 0 ] || { cat "$work/mixer.log"; fail "the mixer ended with $status"; }
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the mixer left files in the folder it was started from"
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is not private"

echo "install: ${#expected[@]} files installed and checked, the menu's mixer started and ended"
