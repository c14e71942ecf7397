#!/usr/bin/env bash
# Our own error box on a real X desktop does not deactivate the note under
# it: Esc in a note over the size limit shows the size message once, and the
# keyboard goes back to the note, still editing, when the box is answered.
#
#   notesave_session_test.sh PROBE INITIALDB SESSION_TOOL
#
# KWIL_SHOTS=FOLDER keeps the screenshot there.
set -euo pipefail
# Beside check.sh inside the session, in tests/support outside it.
here=$(dirname "$(readlink -f "$0")")
if [ -f "$here/probe_session.sh" ]; then
  source "$here/probe_session.sh"
else
  source "$here/../support/probe_session.sh"
fi

if [ "${1:-}" = --inside ]; then
  start_probe notesave_probe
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

probe_session_run 90 "${3:?session tool}" "${1:?probe}" "${2:?initial database}"
