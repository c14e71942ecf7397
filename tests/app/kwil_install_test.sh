#!/usr/bin/env bash
# The program as `cmake --install` lays it out, in a prefix of its own.
#
#   kwil_install_test.sh files BUILD
#       the installed files: program, plug-in, initial backup, menu entry,
#       icons and AppStream description, the last two validated.
#   kwil_install_test.sh run BUILD SESSION_TOOL
#       the installed program on a desktop of its own, as an ordinary user
#       who cannot write to the installation: a first start makes the
#       database in $XDG_DATA_HOME/kwil, loads the plug-in from the
#       installation, reads its settings from $XDG_CONFIG_HOME/kwil, and
#       writes nothing into the installation. Then the same files copied
#       into one folder, a portable copy: everything stays beside it.
#
# Also used on a prefix unpacked from the .deb: KWIL_PREFIX=FOLDER skips the
# install and checks that folder instead.
set -euo pipefail
HERE=$(dirname "$(readlink -f "$0")")
source "$HERE/kwil_session.sh"
ID=io.github.kwil.Kwil

if [ "${1:-}" = --inside-portable ]; then
  export QT_LOGGING_RULES="kwil.plugins.debug=true"
  enter_program
  ./kwil 2>../kwil.err &
  pid=$!
  wait_for 60 test -e KWIL.FDB || fail "no database beside the portable program"
  first_start_box
  grep -q "loaded $PWD/images.spi" ../kwil.err || fail "the plug-in beside the program was not loaded"
  stop_kwil
  [ ! -e "$XDG_DATA_HOME/kwil" ] || fail "the portable copy wrote into $XDG_DATA_HOME"
  [ ! -e "$XDG_CONFIG_HOME/kwil" ] || fail "the portable copy wrote into $XDG_CONFIG_HOME"
  echo "PASS"
  exit 0
fi

if [ "${1:-}" = --inside ]; then
  prefix=$2
  export QT_LOGGING_RULES="kwil.plugins.debug=true"
  export FIREBIRD_LOCK="$XDG_RUNTIME_DIR/kwil-firebird"
  data="$XDG_DATA_HOME/kwil"
  [ ! -e "$HOME/.local" ] || fail "the user's folders exist before the first start"

  "$prefix/bin/kwil" 2>kwil.err &
  pid=$!
  wait_for 60 test -e "$data/KWIL.FDB" || fail "no database in $data"
  first_start_box
  "$KWIL_SESSION_TOOL" shot "$PWD/installed-first-start.png" || true
  kill -0 "$pid" 2>/dev/null || fail "kwil ended after its first start"
  [ "$(stat -c %a "$data")" = 700 ] || fail "$data is not private: $(stat -c %a "$data")"
  [ "$(stat -c %a "$XDG_DATA_HOME")" = 700 ] || fail "$XDG_DATA_HOME was made open to others"
  grep -q "loaded $prefix/lib/kwil/plugins/images.spi" kwil.err ||
    fail "the installed plug-in was not loaded"
  stop_kwil

  # settings come from the user's config folder
  mkdir -p "$XDG_CONFIG_HOME/kwil"
  printf '[LocalDB]\nDBFile=SECOND.FDB\n' >"$XDG_CONFIG_HOME/kwil/Kwil.ini"
  "$prefix/bin/kwil" 2>>kwil.err &
  pid=$!
  wait_for 60 test -e "$data/SECOND.FDB" || fail "the settings in $XDG_CONFIG_HOME were not read"
  first_start_box
  stop_kwil
  echo "PASS"
  exit 0
fi

mode=${1:?files or run}
build=$(readlink -f "${2:?build folder}")
work=$(mktemp -d /tmp/kwil-install.XXXXXX)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
if [ -n "${KWIL_PREFIX:-}" ]; then
  prefix=$(readlink -f "$KWIL_PREFIX")
else
  prefix="$work/prefix"
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
fi

check_files() {
  local f size
  for f in bin/kwil lib/kwil/plugins/images.spi share/kwil/INITIALDB.FBK \
    share/applications/$ID.desktop share/metainfo/$ID.metainfo.xml \
    share/icons/hicolor/scalable/apps/$ID.svg; do
    [ -s "$prefix/$f" ] || { echo "FAIL: $f is not installed"; return 1; }
  done
  [ -x "$prefix/bin/kwil" ] || { echo "FAIL: bin/kwil cannot be run"; return 1; }
  cmp -s "$prefix/share/kwil/INITIALDB.FBK" "$build/bin/INITIALDB.FBK" ||
    { echo "FAIL: the installed INITIALDB.FBK differs from the built one"; return 1; }
  for size in 16 32 48 64 128 256; do
    f="$prefix/share/icons/hicolor/${size}x${size}/apps/$ID.png"
    # a PNG whose header gives the size its folder names
    python3 - "$f" "$size" <<'PY' || { echo "FAIL: $f"; return 1; }
import struct, sys
data = open(sys.argv[1], 'rb').read(24)
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
w, h = struct.unpack('>II', data[16:24])
assert (w, h) == (int(sys.argv[2]),) * 2, (w, h)
PY
  done
  grep -q "^Exec=kwil$" "$prefix/share/applications/$ID.desktop" ||
    { echo "FAIL: the menu entry does not start kwil"; return 1; }
  grep -q "<release version=\"$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")\"" \
    "$prefix/share/metainfo/$ID.metainfo.xml" ||
    { echo "FAIL: the AppStream release is not the program's version"; return 1; }
}

case $mode in
  files)
    command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is not installed"; exit 77; }
    command -v appstreamcli >/dev/null || { echo "appstreamcli is not installed"; exit 77; }
    check_files
    desktop-file-validate "$prefix/share/applications/$ID.desktop"
    appstreamcli validate --no-net --explain "$prefix/share/metainfo/$ID.metainfo.xml"
    echo "PASS"
    ;;
  run)
    tool=$(readlink -f "${3:?session tool}")
    check_files
    # Nobody may write there; what the program wants to keep must go elsewhere.
    # (Only a throwaway prefix of a test: a real /usr is left as it is, and
    # the test user cannot write there anyway.)
    case $prefix in /tmp/kwil-*) chmod -R a-w "$prefix" ;; esac
    before=$(cd "$prefix" && find . -printf '%p %s %T@\n' | sort)
    mkdir "$work/session"
    cp "$(readlink -f "$0")" "$work/session/check.sh"
    cp "$HERE/kwil_session.sh" "$work/session/kwil_session.sh"
    rc=0
    "$tool" --workdir "$work/session" --timeout 150 -- \
      env LANG=C.UTF-8 bash ./check.sh --inside "$prefix" || rc=$?
    [ -n "${KWIL_SHOTS:-}" ] && { mkdir -p "$KWIL_SHOTS"; cp "$work"/session/*.png "$KWIL_SHOTS"/ 2>/dev/null || true; }
    [ "$rc" -eq 0 ] || exit "$rc"
    after=$(cd "$prefix" && find . -printf '%p %s %T@\n' | sort)
    [ "$before" = "$after" ] || { echo "FAIL: the installation changed"; diff <(echo "$before") <(echo "$after"); exit 1; }

    mkdir -p "$work/portable/program"
    cp "$prefix/bin/kwil" "$prefix/share/kwil/INITIALDB.FBK" "$prefix/lib/kwil/plugins/images.spi" \
      "$work/portable/program/"
    cp "$(readlink -f "$0")" "$work/portable/check.sh"
    cp "$HERE/kwil_session.sh" "$work/portable/kwil_session.sh"
    "$tool" --workdir "$work/portable" --timeout 120 -- \
      env LANG=C.UTF-8 bash ./check.sh --inside-portable
    echo "PASS"
    ;;
  *) echo "usage: $0 files|run BUILD [SESSION_TOOL]"; exit 2 ;;
esac
