#!/usr/bin/env bash
# Two monitors side by side (one wide screen split into two RandR monitors):
# Qt sees both; a note moved onto the second monitor comes back there after a
# restart; when that monitor is removed while the program runs, the note
# comes into view on the first at once; started with the monitor still gone
# it shows there too, and once the monitor is back the note is again where
# the user left it.
#
#   kwil_monitors_test.sh KWIL INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshots there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  enter_program
  # Qt tells which screens it finds; the log is checked below.
  export QT_LOGGING_RULES='qt.qpa.screen=true'
  # geometry TITLE: "X Y" of the visible window with that caption, or nothing
  geometry() {
    local w
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || return 1
    [ -n "$w" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "$X $Y"
  }
  at() { [ "$(geometry "$1")" = "$2" ]; }
  start() {
    ./kwil 2>>../kwil.err &
    pid=$!
    wait_for 20 geometry Far || fail "the note did not open"
    sleep 1
  }

  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  stop_kwil
  grep -q 'adding QXcbScreen.*name="kwil-1", geometry=1280x1024+0+0' ../kwil.err &&
    grep -q 'adding QXcbScreen.*name="kwil-2", geometry=1280x1024+1280+0' ../kwil.err ||
    fail "Qt does not see the two monitors: $(grep -i 'screen' ../kwil.err | head -n 5)"

  isql-fb -q -user SYSDBA KWIL.FDB <<'SQL' >/dev/null || fail "cannot add notes"
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1001,'DefaultUser',1,0,'Far','on the right',current_timestamp,null,300,1500,300,120,0,0);
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1002,'DefaultUser',1,0,'Near','on the left',current_timestamp,null,200,200,300,120,0,0);
commit;
SQL
  start
  at Far "1500 300" || fail "Far opened at $(geometry Far), not on the second monitor at 1500 300"
  at Near "200 200" || fail "Near opened at $(geometry Near)"

  # Dragged by its header about 200 pixels further right and 100 down.
  xdotool mousemove 1650 306 mousedown 1
  sleep 0.3
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((1650 + step * 20)) $((306 + step * 10))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 1
  # Where the drag left it (the first steps only start the drag).
  read -r fx fy < <(geometry Far)
  [ "$fx" -ge 1600 ] && [ "$fy" -ge 350 ] || fail "the drag left Far at $fx $fy"
  "$KWIL_SESSION_TOOL" shot "$PWD/../monitors-two.png" || true
  stop_kwil

  start
  at Far "$fx $fy" || fail "after a restart Far is at $(geometry Far), not $fx $fy"

  # The second monitor goes while the note sits on it.
  xrandr --delmonitor kwil-2
  moved() { local g; g=$(geometry Far) && [ "${g%% *}" -le 980 ]; }
  wait_for 10 moved || fail "Far stayed at $(geometry Far) when its monitor went"
  at Far "980 $fy" || fail "Far came back to $(geometry Far), not 980 $fy"
  at Near "200 200" || fail "Near moved to $(geometry Near)"
  "$KWIL_SESSION_TOOL" shot "$PWD/../monitors-removed.png" || true
  stop_kwil

  # Started without it, the note shows on the first monitor.
  start
  at Far "980 $fy" || fail "started on one monitor, Far is at $(geometry Far)"
  stop_kwil

  # Back again, the note is where the user left it: nothing was stored
  # because a monitor went away.
  xrandr --setmonitor kwil-2 1280/338x1024/270+1280+0 none
  sleep 1
  start
  at Far "$fx $fy" || fail "with the monitor back, Far is at $(geometry Far), not $fx $fy"
  stop_kwil
  echo PASS
  exit 0
fi

kwil_session_run 200 "$@" --monitors 2 --size 2560x1024
