#!/usr/bin/env bash
# The tray's "グループフィルタ" opens the group filter on a real desktop; its
# OK stores the choice, keeps the groups' colours (black included) and the
# desktop follows the new choice at once.
#
#   kwil_groupfilter_test.sh KWIL INITIALDB SESSION_TOOL
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  enter_program
  query() {
    echo "$1" | timeout 30 isql-fb -q -user SYSDBA KWIL.FDB 2>&1 | tr -d '\r' || true
  }

  # First start makes the database from the initial backup.
  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  stop_kwil

  # Two groups beside 未分類: 仕事 shown (black text, no background set), 家
  # hidden; a due note in each.
  isql-fb -q -user SYSDBA KWIL.FDB <<'SQL' >/dev/null || fail "cannot add groups and notes"
insert into FUSENGROUP(IDKEY,LABEL,TEXTCOLOR,BGCOLOR,HTEXTCOLOR,LINKCOLOR,ICONNUM,VISIBLE)
  values(1,'仕事',0,null,0,255,1,1);
insert into FUSENGROUP(IDKEY,LABEL,TEXTCOLOR,BGCOLOR,HTEXTCOLOR,LINKCOLOR,ICONNUM,VISIBLE)
  values(2,'家',null,0,null,null,2,0);
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1001,'DefaultUser',1,1,'WorkNote','body',current_timestamp,null,300,400,300,120,0,0);
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1002,'DefaultUser',1,2,'HomeNote','body',current_timestamp,null,600,100,300,120,0,0);
commit;
SQL

  ./kwil 2>>../kwil.err &
  pid=$!
  wait_for 20 shown WorkNote || fail "WorkNote did not open"
  sleep 1
  shown HomeNote && fail "a note of a hidden group was opened"

  tray_menu
  # 新規作成, 重ねて配置, 並べて配置, 元の位置に戻す, 再読み込み, フィード取り込み,
  # 一覧・検索, グループフィルタ (separators are skipped)
  xdotool key --delay 200 Down Down Down Down Down Down Down Down
  "$KWIL_SESSION_TOOL" shot "$PWD/../groupfilter-menu.png" || true
  xdotool key Return
  wait_for 10 shown 'グループフィルタ' || fail "the group filter did not open"
  sleep 0.5
  # the notes are closed while the filter is open
  shown WorkNote && fail "the notes stayed open under the filter"
  # 未分類 and 仕事 off, 家 on: space toggles a line and moves to the next
  w=$(xdotool search --onlyvisible --name '^グループフィルタ$' | head -n 1)
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  xdotool key --delay 200 space space space
  "$KWIL_SESSION_TOOL" shot "$PWD/../groupfilter-dialog.png" || true
  xdotool key Return
  wait_for 10 shown HomeNote || fail "HomeNote did not open after OK"
  sleep 1
  shown WorkNote && fail "a note of a group now hidden was opened"
  "$KWIL_SESSION_TOOL" shot "$PWD/../groupfilter-after.png" || true
  stop_kwil

  out=$(query "select 'g:' || IDKEY || ':' || VISIBLE || ':' || coalesce(cast(TEXTCOLOR as varchar(11)),'-') || ',' || coalesce(cast(BGCOLOR as varchar(11)),'-') || ',' || coalesce(cast(HTEXTCOLOR as varchar(11)),'-') || ',' || coalesce(cast(LINKCOLOR as varchar(11)),'-') || ':' || coalesce(cast(ICONNUM as varchar(11)),'-') from FUSENGROUP order by IDKEY;")
  for want in 'g:0:0:-,-,-,-:-1' 'g:1:0:0,-,0,255:1' 'g:2:1:-,0,-,-:2'; do
    echo "$out" | grep -q "$want" || fail "expected $want in: $out"
  done
  echo PASS
  exit 0
fi

kwil_session_run 150 "$@"
