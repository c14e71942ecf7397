#!/usr/bin/env bash
# Typing survives a kill -9: the real program on a real desktop, a new note
# typed into and never saved, the journal written after the pause, the
# program killed. The next start puts the text back into its note, says so,
# and the ordinary save stores it; the journal is empty afterwards.
#
#   kwil_journal_test.sh KWIL INITIALDB SESSION_TOOL
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  cd program
  export FIREBIRD_LOCK="$XDG_RUNTIME_DIR/kwil-firebird"
  journal="${XDG_STATE_HOME:-$HOME/.local/state}/kwil"
  row() {
    echo "select 'row:' || IDKEY || '|' || TITLE || '|' || cast(MEMO as varchar(100)) from FUSEN;" |
      timeout 30 isql-fb -q -user SYSDBA KWIL.FDB 2>&1 | tr -d '\r\n'
  }
  journal_has() { grep -qs "$1" "$journal"/note-*.journal; }

  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  tray_icon || fail "no tray icon"
  # tray menu → 新規作成 → the first type
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 0.7
  xdotool key Down; sleep 0.2; xdotool key Right; sleep 0.3; xdotool key Return
  sleep 1.5
  xdotool type --delay 40 "Shopping"
  xdotool key Return
  xdotool type --delay 40 "milk and eggs"
  # a moment after typing pauses the text is in the journal, not yet stored
  wait_for 15 journal_has "milk and eggs" || fail "no journal with the text in $journal: $(ls -la "$journal" 2>&1)"
  [ "$(stat -c %a "$journal")" = 700 ] || fail "journal folder mode $(stat -c %a "$journal")"
  [ "$(stat -c %a "$journal"/note-*.journal)" = 600 ] || fail "journal file not private"
  "$KWIL_SESSION_TOOL" shot "$PWD/../journal-typed.png" || true

  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  before=$(row)
  echo "$before" | grep -q 'row:[0-9]*||' || fail "the text was stored before the kill: $before"
  echo "$before" | grep -q 'milk' && fail "the text was stored before the kill: $before"

  ./kwil 2>>../kwil.err &
  pid=$!
  # the restore message: the only box of this start
  wait_for 30 xdotool search --onlyvisible --name '^Kwil!$' || fail "no message after the restart"
  sleep 0.5
  "$KWIL_SESSION_TOOL" shot "$PWD/../journal-restored.png" || true
  grep -q 'put back 1 note' ../kwil.err || fail "the start did not report the note put back"
  xdotool key Return
  sleep 1
  wait_for 10 xdotool search --onlyvisible --name '^Shopping$' || fail "the note is not on the desktop"
  # not stored yet: the ordinary save does it, here on losing the focus
  echo "$(row)" | grep -q 'milk' && fail "stored before any save"
  journal_has "milk and eggs" || fail "the journal went before the save"
  xdotool mousemove 60 600 click 1
  sleep 1.5
  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "kwil ended with $rc"
  after=$(row)
  echo "$after" | grep -q 'row:[0-9]*|Shopping|milk and eggs' || fail "unexpected rows: $after"
  ls "$journal"/*.journal >/dev/null 2>&1 && fail "journal left after the save: $(ls "$journal")"
  echo PASS
  exit 0
fi

kwil_session_run 150 "$@"
