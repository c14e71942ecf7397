# Shared by the whole-program tests: sourced by each test script, both when it
# sets up the desktop session and when it runs inside it as check.sh.
#
#   kwil_session_run TIMEOUT KWIL INITIALDB SESSION_TOOL [SESSION_OPTION...]
#       copies kwil and the initial backup into a fresh folder under /tmp and
#       runs this script there with --inside on a desktop of its own; exits
#       with the script's status. KWIL_SHOTS=FOLDER keeps the screenshots.
#       SESSION_OPTIONs go to the session tool (--no-tray).
#       A function kwil_session_prepare, when the test defines one, is called
#       with the folder before the session starts.

kwil_session_run() {
  local timeout=$1 kwil initial tool here lib work rc=0
  kwil=$(readlink -f "${2:?kwil}")
  initial=$(readlink -f "${3:?INITIALDB.FBK}")
  tool=$(readlink -f "${4:?session tool}")
  shift 4
  here=$(readlink -f "$0")
  lib=$(readlink -f "${BASH_SOURCE[0]}")
  work=$(mktemp -d /tmp/kwil-test.XXXXXX)
  trap "rm -rf '$work'" EXIT
  mkdir "$work/program"
  cp "$kwil" "$work/program/kwil"
  cp "$initial" "$work/program/INITIALDB.FBK"
  cp "$here" "$work/check.sh"
  cp "$lib" "$work/kwil_session.sh"
  # A test may set up more (a server, settings) before the session starts.
  if declare -F kwil_session_prepare >/dev/null; then kwil_session_prepare "$work"; fi
  "$tool" "$@" --workdir "$work" --timeout "$timeout" -- env LANG=C.UTF-8 bash ./check.sh --inside || rc=$?
  if [ -n "${KWIL_SHOTS:-}" ]; then
    mkdir -p "$KWIL_SHOTS"
    cp "$work"/*.png "$KWIL_SHOTS"/ 2>/dev/null || true
  fi
  exit "$rc"
}

# Inside the session, in the program's folder.

# enter_program: into the program's folder, with the embedded database's lock
# files in the session's own runtime folder.
enter_program() {
  cd program
  export FIREBIRD_LOCK="$XDG_RUNTIME_DIR/kwil-firebird"
}

fail() {
  echo "FAIL: $*"
  [ -s ../kwil.err ] && { echo "--- kwil stderr"; tail -n 30 ../kwil.err; }
  exit 1
}

# wait_for SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds.
wait_for() {
  local limit=$(($1 * 10)) i=0
  shift
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -ge "$limit" ] && return 1
    sleep 0.1
  done
}

# tray_icon: sets X, Y, WIDTH, HEIGHT to the program's tray icon, the small
# window of its class that the tray host embeds (note windows are larger).
tray_icon() {
  local w
  for w in $(xdotool search --class kwil 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 64 ] && [ "$HEIGHT" -le 64 ] && return 0
  done
  return 1
}

# tray_menu: opens the tray icon's menu with a right click; sets X, Y, WIDTH,
# HEIGHT as tray_icon does.
tray_menu() {
  tray_icon || fail "no tray icon"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 0.7
}

# tray_new_note: a new note of the first type, from the tray menu's 新規作成.
tray_new_note() {
  tray_menu
  xdotool key Down; sleep 0.2; xdotool key Right; sleep 0.3; xdotool key Return
}

# type_note TITLE BODY: types into the note that has just opened in edit mode.
type_note() {
  sleep 1.5
  xdotool type --delay 40 "$1"
  xdotool key Return
  xdotool type --delay 40 "$2"
}

# shown CAPTION: whether a visible window has exactly that caption.
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# stop_kwil: ends the kwil started as $pid with SIGTERM; it must end with 0.
stop_kwil() {
  kill -TERM "$pid"
  local rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "kwil ended with $rc"
}

# list_window: sets W to the visible list window ("Kwil!", larger than a
# message box), with X, Y, WIDTH, HEIGHT.
list_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Kwil!$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -ge 500 ] && [ "$HEIGHT" -ge 350 ]; then
      W=$w
      return 0
    fi
  done
  return 1
}

no_list_window() { ! list_window; }

# popup_menu: a visible window of kwil taller than a caption bar and not a
# list window: the tray menu. Sets X, Y, WIDTH, HEIGHT.
popup_menu() {
  local w
  for w in $(xdotool search --onlyvisible --class kwil 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = 'Kwil!' ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$HEIGHT" -ge 200 ] && return 0
  done
  return 1
}
no_popup_menu() { ! popup_menu; }

# hide_list: closes the list window if it is shown (it hides, kwil runs on).
hide_list() {
  list_window || return 0
  xdotool windowactivate --sync "$W" key alt+F4 2>/dev/null || xdotool key alt+F4
  wait_for 10 no_list_window || fail "the list window did not hide"
}

# first_start_box: closes the message box of the first start with Enter.
first_start_box() {
  wait_for 30 xdotool search --onlyvisible --name '^Kwil!$' || fail "no message box"
  xdotool key Return
  sleep 1
}
