#!/usr/bin/env bash
# The captions the window system shows: every window of the program carries
# exactly its own caption (message boxes "Kwil!", the restore picker, a note
# its title, the options dialog, the list window "Kwil!"), with nothing
# appended; the list window first shows centred on the desktop.
#
#   kwil_titles_test.sh KWIL INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshots there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  enter_program
  # Every visible window of the program: its caption exactly as listed, none
  # with anything appended.
  captions() {
    local w
    for w in $(xdotool search --onlyvisible --class kwil 2>/dev/null); do
      xdotool getwindowname "$w" 2>/dev/null || true
    done
  }
  nothing_appended() {
    local all
    all=$(captions)
    if echo "$all" | grep -q 'Kwil!.' || echo "$all" | grep -q '.Kwil!'; then
      fail "a caption carries more than its own text: $(echo "$all" | tr '\n' '|')"
    fi
  }

  # The first start's message box.
  ./kwil 2>../kwil.err &
  pid=$!
  wait_for 30 shown 'Kwil!' || fail "no first-start box captioned exactly Kwil!"
  nothing_appended
  xdotool key Return
  sleep 1
  stop_kwil

  # The restore picker, then the box after the restore.
  rm KWIL.FDB
  cp INITIALDB.FBK KWIL_S.FBK
  ./kwil 2>>../kwil.err &
  pid=$!
  wait_for 30 shown '復元するファイルを選択してください' ||
    fail "no restore picker captioned exactly: $(captions | tr '\n' '|')"
  nothing_appended
  "$KWIL_SESSION_TOOL" shot "$PWD/../titles-picker.png" || true
  xdotool key Return
  wait_for 60 shown 'Kwil!' || fail "no box captioned exactly Kwil! after the restore"
  xdotool key Return
  sleep 1
  stop_kwil

  # A due note is captioned by its title.
  isql-fb -q -user SYSDBA KWIL.FDB <<'SQL' >/dev/null || fail "cannot add a note"
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1001,'DefaultUser',1,0,'買い物メモ','body',current_timestamp,null,300,400,300,120,0,0);
commit;
SQL
  ./kwil 2>>../kwil.err &
  pid=$!
  wait_for 20 shown '買い物メモ' || fail "no note captioned exactly by its title: $(captions | tr '\n' '|')"
  nothing_appended

  # The options dialog, from the tray menu: 新規作成, 重ねて配置, 並べて配置,
  # 元の位置に戻す, 再読み込み, フィード取り込み, 一覧・検索, グループフィルタ,
  # オプション･･･ (separators are skipped).
  tray_menu
  xdotool key --delay 200 Down Down Down Down Down Down Down Down Down Return
  wait_for 10 shown 'オプションダイアログ' ||
    fail "no options dialog captioned exactly: $(captions | tr '\n' '|')"
  sleep 0.5
  nothing_appended
  "$KWIL_SESSION_TOOL" shot "$PWD/../titles-options.png" || true
  w=$(xdotool search --onlyvisible --name '^オプションダイアログ$' | head -n 1)
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  xdotool key alt+F4
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^オプションダイアログ\$'" ||
    fail "the options dialog did not close"
  wait_for 20 shown '買い物メモ' || fail "the note did not come back"

  # The list window, from a double-click on the tray icon: "Kwil!", centred.
  tray_icon || fail "no tray icon"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
  wait_for 20 list_window || fail "no list window captioned exactly Kwil!: $(captions | tr '\n' '|')"
  sleep 1
  nothing_appended
  "$KWIL_SESSION_TOOL" shot "$PWD/../titles-list.png" || true
  eval "$(xdotool getwindowgeometry --shell "$W")"
  read -r sw sh < <(xdotool getdisplaygeometry)
  eval "$(xdotool getwindowgeometry --shell "$W")"
  [ "$WIDTH" -eq 638 ] && [ "$HEIGHT" -eq 470 ] || fail "the list window is ${WIDTH}x${HEIGHT}"
  # Centred within a title bar and a panel's height.
  cx=$((X + WIDTH / 2))
  cy=$((Y + HEIGHT / 2))
  [ $((cx - sw / 2)) -le 40 ] && [ $((sw / 2 - cx)) -le 40 ] &&
    [ $((cy - sh / 2)) -le 40 ] && [ $((sh / 2 - cy)) -le 40 ] ||
    fail "the list window is not centred: centre $cx,$cy on a ${sw}x${sh} screen"
  stop_kwil
  echo PASS
  exit 0
fi

kwil_session_run 200 "$@"
