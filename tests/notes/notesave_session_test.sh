#!/usr/bin/env bash
# Our own error box on a real X desktop does not deactivate the note under
# it: Esc in a note over the size limit shows the size message once, and the
# keyboard goes back to the note, still editing, when the box is answered.
#
#   notesave_session_test.sh PROBE INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshot there.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  log=probe.log
  fail() {
    echo "FAIL: $*"
    echo "--- probe output"; cat "$log"
    [ -s probe.err ] && { echo "--- probe errors"; tail -n 20 probe.err; }
    exit 1
  }
  # seen SECONDS PATTERN: waits for a line of the probe's output.
  seen() {
    local i
    for ((i = 0; i < $1 * 10; i++)); do
      grep -q -- "$2" "$log" && return 0
      sleep 0.1
    done
    return 1
  }

  : >"$log"
  ./notesave_probe >"$log" 2>probe.err &
  pid=$!
  seen 30 '^ready' || fail "the note did not come up with the keyboard"
  xdotool key Escape
  seen 5 '^box 1 テキストサイズが大きすぎます(10241)' || fail "no size message"
  # time for the activation to reach the note under the box
  sleep 1.5
  "$KWIL_SESSION_TOOL" shot "$PWD/notesave-box.png" || fail "no screenshot"
  xdotool key Return
  seen 5 '^closed 1' || fail "the box was not answered"
  sleep 1.5
  [ "$(grep -c '^box ' "$log")" -eq 1 ] || fail "the size message was shown more than once"
  sed -n '/^closed 1/,$p' "$log" | grep -q '^focus note ' || fail "the keyboard did not come back to the note"
  touch done
  seen 10 '^ended' || fail "the probe did not end"
  wait "$pid" || fail "the probe ended with $?"
  grep -q '^edit 1' "$log" || fail "the note left edit mode"
  echo "PASS"
  exit 0
fi

probe=$(readlink -f "${1:?probe}")
initialdb=$(readlink -f "${2:?initial database}")
tool=$(readlink -f "${3:?session tool}")
here=$(readlink -f "$0")
work=$(mktemp -d /tmp/kwil-notesave-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$probe" "$work/notesave_probe"
cp "$initialdb" "$work/INITIALDB.FBK"
cp "$here" "$work/check.sh"

rc=0
"$tool" --workdir "$work" --timeout 90 -- env LANG=C.UTF-8 bash ./check.sh --inside || rc=$?
if [ -n "${KWIL_SHOTS:-}" ]; then
  mkdir -p "$KWIL_SHOTS"
  cp "$work"/*.png "$KWIL_SHOTS"/ 2>/dev/null || true
fi
exit "$rc"
