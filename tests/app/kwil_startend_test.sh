#!/usr/bin/env bash
# The end of the session during a start-up box: SIGTERM while the first
# start's message box is up, and again while the restore picker is up. Each
# time the program ends at once with status 0, gives back its instance lock
# and leaves a database that opens again; nothing else is shown on the way out.
#
#   kwil_startend_test.sh KWIL INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshots there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  enter_program
  lock="$XDG_RUNTIME_DIR/Kwil2009-$(id -u).lock"

  # terminate_during WHAT PID: SIGTERM, then the process must be gone within
  # ten seconds with status 0 and its instance lock given back.
  terminate_during() {
    local what=$1 pid=$2 i rc=0
    [ -e "$lock" ] || fail "no instance lock while kwil runs ($what)"
    kill -TERM "$pid"
    for ((i = 0; i < 100; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      "$KWIL_SESSION_TOOL" shot "$PWD/../stuck.png" || true
      kill -KILL "$pid"
      fail "SIGTERM during $what did not end kwil within 10 s"
    fi
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "kwil ended with $rc after SIGTERM during $what"
    [ ! -e "$lock" ] || fail "the instance lock stayed after SIGTERM during $what"
  }

  database_opens() {
    local out
    out=$(echo "select 'open:' || count(*) from VERINFO;" | timeout 30 isql-fb -q -user SYSDBA KWIL.FDB 2>&1) ||
      fail "isql-fb could not open the database: $out"
    echo "$out" | grep -q 'open:3' || fail "unexpected answer: $out"
  }

  # 1. The first start restores the initial backup and says so in a box.
  ./kwil 2>../kwil.err &
  pid=$!
  wait_for 30 test -s KWIL.FDB || fail "no database was restored"
  wait_for 20 xdotool search --onlyvisible --name '^Kwil!$' || fail "no message box"
  "$KWIL_SESSION_TOOL" shot "$PWD/../first-start-box.png" || true
  terminate_during "the first start's message box" "$pid"
  [ ! -e KWIL_E.FBK ] || fail "the end of the session made an end backup"
  database_opens

  # 2. The database is missing and two backups are there: the picker asks.
  rm KWIL.FDB
  cp INITIALDB.FBK KWIL_S.FBK
  ./kwil 2>>../kwil.err &
  pid=$!
  wait_for 30 xdotool search --onlyvisible --name '復元するファイルを選択してください' ||
    fail "no restore picker"
  "$KWIL_SESSION_TOOL" shot "$PWD/../picker.png" || true
  terminate_during "the restore picker" "$pid"
  [ ! -e KWIL.FDB ] || fail "a database appeared although nothing was picked"

  # 3. The next start is a first instance again and restores what is picked.
  ./kwil 2>>../kwil.err &
  pid=$!
  wait_for 30 xdotool search --onlyvisible --name '復元するファイルを選択してください' ||
    fail "the next start showed no picker"
  xdotool key Return
  wait_for 60 xdotool search --onlyvisible --name '^Kwil!$' || fail "no message after the restore"
  xdotool key Return
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Kwil!\$'" || fail "the message box stayed"
  sleep 1
  terminate_during "the run after the restore" "$pid"
  database_opens
  echo "PASS"
  exit 0
fi

kwil_session_run 150 "$@"
