#!/usr/bin/env bash
# A desktop without a notification area: the list window is the program's
# face. It carries the tray menu in its menu bar; closed, it comes back with
# a later start of the program; the menu's "終了" ends the program through the
# exit command (with its end backup).
#
#   kwil_notray_test.sh KWIL INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshots there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  cd program

  # open_menu: opens the menu bar's menu of list window W; sets menu to it,
  # with X, Y, WIDTH, HEIGHT (a menu is taller than the menu bar).
  open_menu() {
    local w
    menu=
    xdotool mousemove --window "$W" 30 10 click 1
    sleep 1
    for w in $(xdotool search --onlyvisible --class kwil 2>/dev/null); do
      [ "$w" = "$W" ] && continue
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$HEIGHT" -ge 200 ] && { menu=$w; return 0; }
    done
    return 1
  }

  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  wait_for 20 list_window || fail "no list window without a tray"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../notray-list.png" || true

  # The menu bar's menu holds the tray menu.
  xdotool windowactivate --sync "$W" 2>/dev/null || true
  open_menu || fail "the list window's menu bar opened no menu"
  "$KWIL_SESSION_TOOL" shot "$PWD/../notray-menu.png" || true
  xdotool key Escape
  sleep 0.5

  # Closed, the list window hides; the program goes on.
  list_window || fail "the list window went away"
  xdotool windowactivate --sync "$W" key alt+F4 2>/dev/null || xdotool key alt+F4
  wait_for 10 no_list_window || fail "the list window did not close"
  kill -0 "$pid" 2>/dev/null || fail "closing the list window ended kwil"

  # A later start brings it back, and ends by itself.
  rc=0
  timeout 20 ./kwil 2>>../kwil.err || rc=$?
  [ "$rc" -eq 0 ] || fail "the second start ended with $rc"
  wait_for 10 list_window || fail "a later start did not show the list window"
  kill -0 "$pid" 2>/dev/null || fail "the first instance ended"

  # "終了", the menu's last item, ends the program with the end backup.
  xdotool windowactivate --sync "$W" 2>/dev/null || true
  list_window
  open_menu || fail "the menu did not open again"
  xdotool mousemove $((X + 40)) $((Y + HEIGHT - 12)) click 1
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { "$KWIL_SESSION_TOOL" shot "$PWD/../notray-exit.png" || true; kill -KILL "$pid"; fail "終了 did not end kwil"; }
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "kwil ended with $rc after 終了"
  [ -s KWIL_E.FBK ] || fail "the exit made no end backup"
  echo "PASS"
  exit 0
fi

kwil_session_run 150 "$@" --no-tray
