#!/usr/bin/env bash
# The tray on an XEmbed notification area (trayer): a single click and the
# middle button do nothing; the right button opens the menu at the icon, and
# its default entry "一覧・検索" shows the list window; a double-click shows it
# too; the menu's last entry "終了" ends kwil.
#
#   kwil_xembed_test.sh KWIL INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshots there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  enter_program
  click_icon() { # click_icon BUTTON [REPEAT]
    tray_icon || fail "no tray icon"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat "${2:-1}" --delay 80 "$1"
  }
  # open_menu: the right button on the icon until the menu is up (a click
  # while a window just hidden still holds the pointer can go astray on a
  # busy machine).
  open_menu() {
    local try
    for try in 1 2 3; do
      click_icon 3
      wait_for 5 popup_menu && return 0
      xdotool key Escape
    done
    return 1
  }

  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  wait_for 10 tray_icon || fail "no tray icon"
  ix=$X iy=$Y

  click_icon 1
  sleep 1.5
  no_list_window || fail "a single click showed the list window"
  no_popup_menu || fail "a single click opened a menu"
  click_icon 2
  sleep 1.5
  no_list_window || fail "the middle button showed the list window"
  no_popup_menu || fail "the middle button opened a menu"

  # The right button: the menu, by the icon.
  open_menu || fail "the right button opened no menu"
  [ $((ix - X)) -le "$WIDTH" ] && [ $((iy - Y)) -le $((HEIGHT + 40)) ] ||
    fail "the menu opened at $X,$Y, away from the icon at $ix,$iy"
  "$KWIL_SESSION_TOOL" shot "$PWD/../xembed-menu.png" || true
  # 新規作成, 重ねて配置, 並べて配置, 元の位置に戻す, 再読み込み,
  # フィード取り込み, 一覧・検索 (separators are skipped).
  xdotool key --delay 200 Down Down Down Down Down Down Down Return
  wait_for 10 list_window || fail "一覧・検索 did not show the list window"
  hide_list

  click_icon 1 2
  wait_for 10 list_window || fail "a double-click did not show the list window"
  hide_list

  # The last entry: 終了.
  open_menu || fail "the menu did not open again"
  xdotool key --delay 200 Up Return
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "終了 did not end kwil"; }
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "kwil ended with $rc after 終了"
  echo PASS
  exit 0
fi

kwil_session_run 200 "$@"
