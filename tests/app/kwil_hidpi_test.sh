#!/usr/bin/env bash
# A doubled scale (QT_SCALE_FACTOR=2) on a screen large enough for it: a note
# stored at scale 1 opens at the same logical place and size (twice the
# device pixels); moved at scale 2, it is stored in logical pixels and opens
# there at scale 1. Screenshots at scale 2 of notes, the list window, the
# options dialog, the group filter and the about box are kept for looking at
# (KWIL_SHOTS=FOLDER).
#
#   kwil_hidpi_test.sh KWIL INITIALDB SESSION_TOOL
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  enter_program
  # window TITLE: "X Y WIDTH HEIGHT" of the visible window with that caption
  window() {
    local w
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || return 1
    [ -n "$w" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "$X $Y $WIDTH $HEIGHT"
  }
  stored() {
    echo "select 'row:' || P_LEFT || ' ' || P_TOP || ' ' || P_WIDTH || ' ' || P_HEIGHT from FUSEN where IDKEY = 1001;" |
      timeout 30 isql-fb -q -user SYSDBA KWIL.FDB 2>&1 | tr -d '\r' | sed -n 's/.*row://p' | sed 's/ *$//'
  }
  start() { # start SCALE
    QT_SCALE_FACTOR=$1 ./kwil 2>>../kwil.err &
    pid=$!
    wait_for 20 window Sharp || fail "the note did not open at scale $1"
    wait_for 20 window Grouped || fail "the grouped note did not open at scale $1"
    sleep 1
  }

  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  stop_kwil
  isql-fb -q -user SYSDBA KWIL.FDB <<'SQL' >/dev/null || fail "cannot add a note"
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1001,'DefaultUser',1,0,'Sharp','日本語の本文 and text',current_timestamp,null,200,300,300,120,0,0);
insert into FUSENGROUP(IDKEY,LABEL,ICONNUM,VISIBLE) values(1,'仕事',10,1);
insert into FUSENGROUP(IDKEY,LABEL,ICONNUM,VISIBLE) values(2,'家',5,1);
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1002,'DefaultUser',1,1,'Grouped','a group icon in the header',current_timestamp,null,500,100,300,120,0,0);
commit;
SQL

  start 1
  [ "$(window Sharp)" = "300 200 300 120" ] || fail "at scale 1 the note is at $(window Sharp)"
  stop_kwil

  start 2
  [ "$(window Sharp)" = "600 400 600 240" ] ||
    fail "at scale 2 the note is at $(window Sharp), not twice 300 200 300 120"
  "$KWIL_SESSION_TOOL" shot "$PWD/../hidpi-note.png" || true

  # Dragged by its header, in device pixels; stored in logical ones.
  xdotool mousemove 900 412 mousedown 1
  sleep 0.3
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((900 + step * 40)) $((412 + step * 20))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 1
  read -r dx dy dw dh < <(window Sharp)
  [ "$dx" -ge 900 ] && [ "$dy" -ge 500 ] || fail "the drag left the note at $dx $dy"

  # The list window from a double-click on the tray icon, and the options
  # dialog from the tray menu, for the screenshots.
  tray_icon || fail "no tray icon at scale 2"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
  wait_for 20 list_window || fail "no list window at scale 2"
  [ "$WIDTH" -eq 1276 ] && [ "$HEIGHT" -eq 940 ] || fail "the list window is ${WIDTH}x${HEIGHT} at scale 2"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../hidpi-list.png" || true
  xdotool windowactivate --sync "$W" key alt+F4 2>/dev/null || xdotool key alt+F4
  sleep 1
  tray_menu
  "$KWIL_SESSION_TOOL" shot "$PWD/../hidpi-menu.png" || true
  xdotool key --delay 200 Down Down Down Down Down Down Down Down Down Return
  wait_for 10 shown 'オプションダイアログ' || fail "no options dialog at scale 2"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../hidpi-options.png" || true
  w=$(xdotool search --onlyvisible --name '^オプションダイアログ$' | head -n 1)
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  xdotool key Escape
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^オプションダイアログ\$'" ||
    fail "the options dialog did not close"
  sleep 1
  # The group filter, with the groups' icons, and the about box.
  tray_menu
  xdotool key --delay 200 Down Down Down Down Down Down Down Down Return
  wait_for 10 shown 'グループフィルタ' || fail "no group filter at scale 2"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../hidpi-groupfilter.png" || true
  w=$(xdotool search --onlyvisible --name '^グループフィルタ$' | head -n 1)
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  xdotool key Escape
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^グループフィルタ\$'" ||
    fail "the group filter did not close"
  sleep 1
  tray_menu
  xdotool key --delay 200 Down Down Down Down Down Down Down Down Down Down Down Return
  wait_for 10 shown 'バージョン情報' || fail "no about box at scale 2"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../hidpi-about.png" || true
  xdotool key Escape
  stop_kwil

  # Stored in logical pixels: half the device pixels, the size unchanged.
  [ "$(stored)" = "$((dx / 2)) $((dy / 2)) 300 120" ] ||
    fail "stored as $(stored) after a move to $dx $dy $dw $dh at scale 2"
  start 1
  [ "$(window Sharp)" = "$((dx / 2)) $((dy / 2)) 300 120" ] ||
    fail "back at scale 1 the note is at $(window Sharp)"
  stop_kwil
  echo PASS
  exit 0
fi

kwil_session_run 200 "$@" --size 2560x2048
