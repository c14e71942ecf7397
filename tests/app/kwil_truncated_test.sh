#!/usr/bin/env bash
# The real program started as from a terminal (its standard input a pipe that
# stays open and unanswered) in a folder whose only backup ends early: it
# must say that the backup is damaged in a message box instead of waiting for
# input no one is asked for, end, and leave no half-made database behind.
#
#   kwil_truncated_test.sh KWIL INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshots there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  cd program
  head -c 20000 INITIALDB.FBK >cut.tmp
  mv cut.tmp INITIALDB.FBK

  # a pipe this script holds open without ever writing to it
  mkfifo ../stdin.fifo
  exec 3<>../stdin.fifo
  ./kwil <../stdin.fifo 2>../kwil.err &
  pid=$!

  if ! wait_for 30 xdotool search --onlyvisible --name '^Kwil!$'; then
    kill -KILL "$pid" 2>/dev/null || true
    exec 3>&-
    fail "no message box: the restore waited for input"
  fi
  "$KWIL_SESSION_TOOL" shot "$PWD/../damaged-backup.png" || true
  # the damaged-backup box, then the error's own report
  for ((i = 0; i < 5; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    box=$(xdotool search --onlyvisible --name '^Kwil!$' | head -n 1) || { sleep 0.5; continue; }
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
    sleep 1
  done
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    exec 3>&-
    fail "kwil did not end after the failed restore"
  fi
  exec 3>&-
  [ ! -e KWIL.FDB ] || fail "a half-made KWIL.FDB was left behind"
  echo "PASS"
  exit 0
fi

kwil_session_run 120 "$@"
