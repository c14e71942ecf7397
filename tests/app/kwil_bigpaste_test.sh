#!/usr/bin/env bash
# A new note made while the clipboard holds more than a note can: the real
# program on a real desktop with PasteClipboard on. The paste takes what
# fits and says so, Esc leaves edit mode, and the row holds the first line
# as the title and the rest up to the size limit.
#
#   kwil_bigpaste_test.sh KWIL INITIALDB SESSION_TOOL
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  command -v xclip >/dev/null || { echo "SKIP: no xclip"; exit 77; }
  cd program
  export FIREBIRD_LOCK="$XDG_RUNTIME_DIR/kwil-firebird"
  printf '[Params]\nPasteClipboard=1\n' >Kwil.ini
  # 3,000 lines of seven characters each: about twice what a note holds
  { echo "件名"; for _ in $(seq 3000); do echo 'ながい行の本文'; done; } >../big.txt
  xclip -selection clipboard -i ../big.txt
  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  tray_icon || fail "no tray icon"
  # tray menu → 新規作成 → the first type
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 0.7
  xdotool key Down; sleep 0.2; xdotool key Right; sleep 0.3; xdotool key Return
  # the paste was cut: the box says so
  wait_for 15 xdotool search --onlyvisible --name '^Kwil!$' || fail "no message about the cut paste"
  sleep 0.5
  "$KWIL_SESSION_TOOL" shot "$PWD/../bigpaste-message.png" || true
  xdotool key Return
  sleep 1
  # Esc leaves edit mode and saves; a note over the limit would stay put
  xdotool key Escape
  sleep 1.5
  "$KWIL_SESSION_TOOL" shot "$PWD/../bigpaste-note.png" || true
  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "kwil ended with $rc"
  out=$(echo "select 'row:' || TITLE || '|' || char_length(MEMO) from FUSEN;" |
    timeout 30 isql-fb -q -user SYSDBA KWIL.FDB 2>&1) || fail "isql-fb: $out"
  row=$(echo "$out" | tr -d '\r' | grep -o 'row:.*' | head -n 1)
  [ -n "$row" ] || fail "no row: $out"
  title=${row#row:}; title=${title%%|*}
  len=${row##*|}; len=${len// /}
  [ "$title" = "件名" ] || fail "title: $row"
  # the memo's lines are stored with CR LF, one more unit per line break
  [ "$len" -gt 10000 ] && [ "$len" -le $((10240 * 8 / 7)) ] || fail "memo length: $row"
  echo PASS
  exit 0
fi

kwil_session_run 120 "$@"
