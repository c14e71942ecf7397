#!/usr/bin/env bash
# The tray on a panel that shows StatusNotifierItems over D-Bus (a small
# watcher and host of the test's own, tools/sni-host.py): kwil registers its
# item; the exported menu holds the tray menu's entries; the panel's activate
# request (its primary click; it has no double-click) shows the list window,
# the secondary one does nothing, a context request opens the menu; entries
# clicked through the exported menu make a note, show the list and end kwil.
#
#   kwil_sni_test.sh KWIL INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshots there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  enter_program
  sni() { "$KWIL_SNI_TOOL" "$@"; }
  registered() { [ -n "$(sni items 2>/dev/null)" ]; }

  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  wait_for 20 registered || fail "kwil registered no item with the panel"
  [ "$(sni items | wc -l)" -eq 1 ] || fail "more than one item: $(sni items | tr '\n' ' ')"
  # A panel is there: the list window does not stand in for the tray.
  no_list_window || fail "the list window showed although the panel is there"

  # The exported menu is the tray menu, entry for entry, with the note types
  # under 新規作成.
  menu=$(sni menu) || fail "no menu over dbusmenu"
  echo "$menu" > ../sni-menu.txt
  top=$(echo "$menu" | grep -v '^ ' | cut -f2 | tr '\n' '|')
  expected='新規作成|-|重ねて配置|並べて配置|元の位置に戻す|再読み込み|フィード取り込み|-|一覧・検索|グループフィルタ|オプション･･･|バックアップ|バージョン情報|-|終了|'
  [ "$top" = "$expected" ] || fail "the exported menu is $top"
  echo "$menu" | grep -q $'^[0-9]*\t新規作成\tsubmenu' || fail "新規作成 is no submenu"
  types=$(echo "$menu" | grep '^  ' | cut -f2 | tr '\n' '|')
  [ "$types" = '標準|締め切り|予定|メモ|フィード|' ] || fail "新規作成 holds $types"

  # Activate, the panel's primary click, stands for the double-click.
  sni call Activate 10 10
  wait_for 10 list_window || fail "Activate did not show the list window"
  "$KWIL_SESSION_TOOL" shot "$PWD/../sni-activate.png" || true
  hide_list
  # The secondary activation (a middle click) does nothing.
  sni call SecondaryActivate 10 10
  sleep 2
  no_list_window || fail "SecondaryActivate showed the list window"
  no_popup_menu || fail "SecondaryActivate opened a menu"

  # A panel that cannot show the exported menu asks for it: it opens at the
  # pointer, and Escape closes it.
  xdotool mousemove 900 700
  sni call ContextMenu 900 700
  wait_for 10 popup_menu || fail "ContextMenu opened no menu"
  [ "$X" -ge 850 ] && [ "$X" -le 950 ] && [ "$Y" -ge 400 ] ||
    fail "the menu opened at $X,$Y, far from the pointer"
  "$KWIL_SESSION_TOOL" shot "$PWD/../sni-contextmenu.png" || true
  xdotool key Escape
  wait_for 10 no_popup_menu || fail "the menu did not close"

  # The default entry through the exported menu shows the list window.
  sni click 一覧・検索
  wait_for 10 list_window || fail "一覧・検索 over dbusmenu did not show the list window"
  hide_list

  # A note of the first type from the exported menu reaches the database.
  sni click 新規作成/標準
  type_note "Panel" "made over dbusmenu"
  sleep 0.5
  "$KWIL_SESSION_TOOL" shot "$PWD/../sni-newnote.png" || true
  xdotool mousemove 60 600 click 1
  sleep 1.5
  cp KWIL.FDB ../running.fdb
  out=$(echo "select 'row:' || TITLE || '|' || FTYPE from FUSEN;" |
    timeout 30 isql-fb -q -user SYSDBA ../running.fdb 2>&1) || fail "isql-fb: $out"
  echo "$out" | grep -q 'row:Panel|1' || fail "the note from the exported menu is not stored: $out"

  # 終了 ends kwil through the exit command, and the item leaves the panel.
  sni click 終了
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "終了 over dbusmenu did not end kwil"; }
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "kwil ended with $rc after 終了"
  [ -s KWIL_E.FBK ] || fail "the exit made no end backup"
  wait_for 10 bash -c "[ -z \"\$('$KWIL_SNI_TOOL' items)\" ]" || fail "the item stayed on the panel"
  echo PASS
  exit 0
fi

kwil_session_run 200 "$@" --sni
