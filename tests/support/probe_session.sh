# Shared by the probe-driven desktop tests (a small program of the test's own,
# driven with xdotool on a desktop of tools/desktop-session.sh): sourced by
# each test script, both when it sets up the session and when it runs inside
# it as check.sh. The probe reports what happens on its standard output, one
# line per event, into probe.log.
#
#   probe_session_run [--end-shot NAME] TIMEOUT SESSION_TOOL PROBE [FILE...]
#       copies PROBE and the FILEs, under their own names, into a fresh folder
#       under /tmp and runs this script there with --inside on a desktop of
#       its own; exits with the script's status. --end-shot takes a screenshot
#       NAME when the script has ended. KWIL_SHOTS=FOLDER keeps the screenshots.

probe_session_run() {
  local shot=() timeout tool here lib work file rc=0
  if [ "${1:-}" = --end-shot ]; then
    shot=(--screenshot "${2:?screenshot name}")
    shift 2
  fi
  timeout=${1:?timeout}
  tool=$(readlink -f "${2:?session tool}")
  shift 2
  [ $# -ge 1 ] || { echo "probe_session_run: no probe" >&2; exit 2; }
  here=$(readlink -f "$0")
  lib=$(readlink -f "${BASH_SOURCE[0]}")
  work=$(mktemp -d /tmp/kwil-probe-test.XXXXXX)
  trap "rm -rf '$work'" EXIT
  for file in "$@"; do
    cp "$(readlink -f "$file")" "$work/"
  done
  cp "$here" "$work/check.sh"
  cp "$lib" "$work/probe_session.sh"
  [ ${#shot[@]} -eq 0 ] || shot[1]="$work/${shot[1]}"
  "$tool" --workdir "$work" --timeout "$timeout" "${shot[@]}" -- \
    env LANG=C.UTF-8 bash ./check.sh --inside || rc=$?
  if [ -n "${KWIL_SHOTS:-}" ]; then
    mkdir -p "$KWIL_SHOTS"
    cp "$work"/*.png "$KWIL_SHOTS"/ 2>/dev/null || true
  fi
  exit "$rc"
}

# Inside the session, in the work folder.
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

# start_probe NAME: starts ./NAME in the background with a fresh log; sets pid.
start_probe() {
  : >"$log"
  "./$1" >"$log" 2>probe.err &
  pid=$!
}
