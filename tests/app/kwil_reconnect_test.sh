#!/usr/bin/env bash
# Kwil on a database server that dies and comes back: the real program with
# Server set to a private Firebird server on 127.0.0.1, text typed into a
# note, the server killed, the program loses the focus (the save fails with
# the lost-connection message, the text stays in the window), the server
# starts again, the list window is opened (the next command attaches again)
# and the typed text reaches the row without another keystroke in the note.
#
#   kwil_reconnect_test.sh KWIL INITIALDB SESSION_TOOL
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  source ./server.env
  cd program
  export FIREBIRD_LOCK="$XDG_RUNTIME_DIR/kwil-firebird"
  sql() { # the rows as the server has them now
    timeout 30 isql-fb -q -user SYSDBA -password "$FB_PASSWORD" "$FB_DATABASE" 2>&1
  }
  server() { # server kill|start: asks the harness outside the session
    rm -f ../ctl/done
    echo "$1" >../ctl/request.new
    mv ../ctl/request.new ../ctl/request
    wait_for 30 test -f ../ctl/done || fail "the harness did not $1 the server"
    [ "$(cat ../ctl/done)" = 0 ] || fail "server $1 failed"
  }
  box() { # the id of a visible message box (small; the list window is "Kwil!" too)
    local w
    for w in $(xdotool search --onlyvisible --name '^Kwil!$' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" -lt 520 ] && { echo "$w"; return 0; }
    done
    return 1
  }
  boxes() { # closes the message boxes, a screenshot of the first; prints how many
    local n=0 w
    while wait_for 3 box; do
      [ "$n" -eq 0 ] && { "$KWIL_SESSION_TOOL" shot "$PWD/../$1.png" || true; }
      n=$((n + 1))
      [ "$n" -gt 10 ] && break
      w=$(box) || continue
      xdotool windowactivate --sync "$w" key Return 2>/dev/null || true
      sleep 0.5
    done
    echo "$n"
  }

  ./kwil 2>../kwil.err &
  pid=$!
  if ! wait_for 30 xdotool search --onlyvisible --name '^DueNote$'; then
    "$KWIL_SESSION_TOOL" shot "$PWD/../no-note.png" || true
    fail "the note did not open"
  fi
  sleep 1
  note=$(xdotool search --onlyvisible --name '^DueNote$' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$note")"
  # Into the body, edit mode with Enter, to the end, and type.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  sleep 0.5
  xdotool key Return
  sleep 0.5
  xdotool key ctrl+End
  xdotool type --delay 40 " milk"
  sleep 0.5

  server kill
  # A click on the desktop: the program loses the focus and saves.
  xdotool mousemove 60 900 click 1
  sleep 1
  shown=$(boxes lost-connection)
  [ "$shown" -ge 1 ] && [ "$shown" -le 10 ] || fail "$shown message boxes when the save met the dead server"
  grep -q 'milk' <(sql <<<"select MEMO from FUSEN where IDKEY = 1001;") &&
    fail "saved although the server was down"
  kill -0 "$pid" 2>/dev/null || fail "kwil ended when the server died"
  "$KWIL_SESSION_TOOL" shot "$PWD/../text-kept.png" || true

  server start
  # The next command (the list window from the tray) attaches again; the
  # note still marked changed is saved then.
  tray_icon || fail "no tray icon"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
  sleep 2
  [ "$(boxes after-restart)" -eq 0 ] || fail "a message box after the server was back"
  for i in $(seq 50); do
    sql <<<"select 'memo:' || cast(MEMO as varchar(200)) from FUSEN where IDKEY = 1001;" |
      tr -d '\r\n' | grep -q 'memo:.*milk' && break
    sleep 0.2
  done
  out=$(sql <<<"select 'memo:' || cast(MEMO as varchar(200)) from FUSEN where IDKEY = 1001;")
  echo "$out" | tr -d '\r\n' | grep -q 'memo:.*milk' || fail "the typed text did not reach the row: $out"
  "$KWIL_SESSION_TOOL" shot "$PWD/../reconnected.png" || true

  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "kwil ended with $rc"
  echo PASS
  exit 0
fi

# Outside the session, as whoever runs the tests: a private server for the
# whole test, stopped again however it ends.
if [ -z "${KWIL_FBSERVER_DIR:-}" ]; then
  exec bash "$here/../support/fbserver.sh" run "$(mktemp -d /tmp/kwil-fbserver.XXXXXX)" \
    -- bash "$(readlink -f "$0")" "$@"
fi

kwil_session_prepare() {
  local work=$1 db=$KWIL_FBSERVER_DIR/db
  mkdir -p "$db"
  local pw=$KWIL_FBSERVER_PASSWORD port=$KWIL_FBSERVER_PORT
  fbsvcmgr "127.0.0.1/$port:service_mgr" user SYSDBA password "$pw" action_restore \
    bkp_file "$(readlink -f "$INITIALDB")" dbname "$db/KWIL.FDB" res_create >/dev/null
  isql-fb -q -user SYSDBA -password "$pw" "127.0.0.1/$port:$db/KWIL.FDB" <<'SQL' >/dev/null
insert into FUSEN(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,ETIME,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,ANCHOR,COMPLETED)
  values(1001,'DefaultUser',1,0,'DueNote','eggs',current_timestamp,null,300,400,300,160,0,0);
commit;
SQL
  printf '[Params]\nLowPriority=5\n[LocalDB]\nServer=127.0.0.1/%s\nDBFile=%s\n' \
    "$port" "$db/KWIL.FDB" >"$work/program/Kwil.ini"
  printf 'FB_PASSWORD=%q\nFB_DATABASE=%q\n' "$pw" "127.0.0.1/$port:$db/KWIL.FDB" >"$work/server.env"
  mkdir -p "$work/ctl"
  # The session's user cannot signal our server: it asks through ctl/.
  (
    while [ -d "$work/ctl" ]; do
      if [ -f "$work/ctl/request" ]; then
        req=$(cat "$work/ctl/request")
        rm -f "$work/ctl/request"
        rc=0
        "$KWIL_FBSERVER_CTL" "$req" "$KWIL_FBSERVER_DIR" || rc=$?
        echo "$rc" >"$work/ctl/done"
        chmod a+r "$work/ctl/done"
      fi
      sleep 0.1
    done
  ) </dev/null >/dev/null 2>&1 &
}

INITIALDB=$2
kwil_session_run 150 "$@"
