#!/usr/bin/env bash
# Peak memory (VmHWM) of the whole program on 100,000 notes: FusenMax=40
# note windows open on the desktop and the list window open on the main
# user's notes, completed ones shown, everything selected. Runs on a desktop
# of its own without a tray, where the list window shows itself at start.
#
#   bench/list_memory.sh BIN_DIR [NOTES | DATABASE]
#
# BIN_DIR holds kwil, kwil_gendb and INITIALDB.FBK; the notes are generated
# (100,000 by default) unless a database made by kwil_gendb is given.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  cd program
  export FIREBIRD_LOCK="$XDG_RUNTIME_DIR/kwil-firebird"
  printf '[Params]\nFusenMax=40\nLowPriority=0\n' > Kwil.ini
  ./kwil 2>../kwil.err &
  pid=$!
  windows() { xdotool search --onlyvisible --class kwil 2>/dev/null | wc -l; }
  for _ in $(seq 300); do [ "$(windows)" -ge 41 ] && break; sleep 0.2; done
  echo "visible windows of the program: $(windows) (40 notes and the list)"
  sleep 2
  hwm() { awk '/VmHWM|VmRSS/ {printf "%s %s kB  ", $1, $2} END {print ""}' /proc/$pid/status; }
  echo "notes and list open:            $(hwm)"
  # The list window: its check box "「済み」を表示する", then select all in the grid.
  w=$(xdotool search --onlyvisible --name '^Kwil!$' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  xdotool mousemove $((X + WIDTH - 60)) $((Y + 28)) click 1
  sleep 3
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  sleep 0.5
  xdotool key ctrl+a
  sleep 3
  "$KWIL_SESSION_TOOL" shot "$PWD/../memory.png" || true
  echo "completed shown, all selected:  $(hwm)"
  kill -TERM "$pid"
  wait "$pid" || true
  exit 0
fi

here=$(dirname "$(readlink -f "$0")")
tool=$(readlink -f "$here/../tools/desktop-session.sh")
bin=$(readlink -f "${1:?BIN_DIR}")
notes=${2:-100000}
work=$(mktemp -d /tmp/kwil-memory.XXXXXX)
trap "rm -rf '$work'" EXIT
mkdir "$work/program"
cp "$bin/kwil" "$bin/INITIALDB.FBK" "$work/program/"
if [ -f "$notes" ]; then
  cp "$notes" "$work/program/KWIL.FDB"
else
  "$bin/kwil_gendb" --notes "$notes" --out "$work/program/KWIL.FDB" >/dev/null
fi
cp "$(readlink -f "$0")" "$work/check.sh"
chmod -R a+rwX "$work"
"$tool" --no-tray --workdir "$work" --timeout 300 -- env LANG=C.UTF-8 bash ./check.sh --inside
if [ -n "${KWIL_SHOTS:-}" ]; then mkdir -p "$KWIL_SHOTS"; cp "$work"/*.png "$KWIL_SHOTS"/ 2>/dev/null || true; fi
