#!/usr/bin/env bash
# A private Firebird SuperServer for tests, run as whoever runs the tests, on
# 127.0.0.1 and a free port of its own, with its own configuration, lock
# folder and security database under DIR. SYSDBA's password is the program's
# default one, so a kwil with default settings logs in.
#
#   fbserver.sh run DIR -- COMMAND...   start, run COMMAND with KWIL_FBSERVER_*
#                                       set, stop the server whatever happens
#   fbserver.sh start DIR               start (again, on the same port)
#   fbserver.sh kill DIR                SIGKILL, as a crash or power loss would
#   fbserver.sh stop DIR                SIGTERM, then SIGKILL
#   fbserver.sh port DIR                the port
#
# Exits 77 (skipped) when the server binary is not installed.
set -euo pipefail

FB_BIN=${KWIL_FBSERVER_BIN:-/usr/sbin/firebird}
FB_ROOT=${KWIL_FBSERVER_ROOT:-/usr/lib/x86_64-linux-gnu/firebird/3.0}
FB_PASSWORD=quillfern
SELF=$(readlink -f "$0")

die() { echo "fbserver: $*" >&2; exit 1; }

port_busy() { ss -ltnH "sport = :$1" 2>/dev/null | grep -q .; }

running() { # running DIR
  [ -f "$1/pid" ] && kill -0 "$(cat "$1/pid")" 2>/dev/null
}

prepare() { # prepare DIR: the private root, once
  local dir=$1
  [ -f "$dir/prepared" ] && return 0
  mkdir -p "$dir/lock"
  chmod 0700 "$dir/lock"
  local f
  for f in "$FB_ROOT"/*; do
    case $(basename "$f") in
      firebird.conf | databases.conf) ;;
      *) ln -sfn "$f" "$dir/$(basename "$f")" ;;
    esac
  done
  : >"$dir/databases.conf"
  local sec=/var/lib/firebird/3.0/system/security3.fdb
  # Only for the tools run here: the command that runs beside the server
  # keeps the client configuration it had.
  local FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock
  export FIREBIRD FIREBIRD_LOCK
  write_conf "$dir" 0
  rm -f "$dir/security3.fdb"
  if [ -r "$sec" ]; then
    cp "$sec" "$dir/security3.fdb"
  else
    printf "create database '%s';\ninput '%s';\n" "$dir/security3.fdb" \
      /usr/share/firebird/3.0/security.sql | isql-fb -q -user SYSDBA >/dev/null
  fi
  chmod 0600 "$dir/security3.fdb"
  echo "create or alter user SYSDBA password '$FB_PASSWORD' using plugin Srp; commit;" |
    isql-fb -q -user SYSDBA "$dir/security3.fdb" >/dev/null
  : >"$dir/prepared"
}

write_conf() { # write_conf DIR PORT
  cat >"$1/firebird.conf" <<EOF
RemoteServicePort = $2
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $1/security3.fdb
ServerMode = Super
UdfAccess = None
EOF
}

launch() { # launch DIR PORT: 0 when the server listens
  local dir=$1 port=$2
  write_conf "$dir" "$port"
  echo "$port" >"$dir/port"
  FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock "$FB_BIN" </dev/null >>"$dir/server.out" 2>&1 &
  echo $! >"$dir/pid"
  disown # its death by our own kill is no news
  local i
  for i in $(seq 100); do
    running "$dir" || return 1
    port_busy "$port" && return 0
    sleep 0.1
  done
  return 1
}

start() { # start DIR
  local dir=$1
  [ -x "$FB_BIN" ] || { echo "fbserver: $FB_BIN is not installed" >&2; exit 77; }
  running "$dir" && return 0
  prepare "$dir"
  local port
  if [ -f "$dir/port" ]; then
    # A restart keeps its port: the clients' settings name it.
    port=$(cat "$dir/port")
    local i
    for i in $(seq 50); do port_busy "$port" || break; sleep 0.1; done
    launch "$dir" "$port" || die "cannot restart on port $port (see $dir/server.out)"
    return 0
  fi
  local try
  for try in $(seq 20); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 30000))
    port_busy "$port" && continue
    launch "$dir" "$port" && return 0
    stop_server "$dir" KILL
    rm -f "$dir/port"
  done
  die "no free port found (see $dir/server.out)"
}

stop_server() { # stop_server DIR SIGNAL
  local dir=$1 sig=$2
  running "$dir" || { rm -f "$dir/pid"; return 0; }
  local pid
  pid=$(cat "$dir/pid")
  kill "-$sig" "$pid" 2>/dev/null || true
  local i
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    sleep 0.2
  fi
  wait "$pid" 2>/dev/null || true
  rm -f "$dir/pid"
}

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || die "usage: fbserver.sh run|start|stop|kill|port DIR [-- COMMAND...]"
mkdir -p "$dir"
dir=$(readlink -f "$dir")

case $cmd in
  start) start "$dir" ;;
  stop) stop_server "$dir" TERM ;;
  kill) stop_server "$dir" KILL ;;
  port) cat "$dir/port" ;;
  run)
    shift 2
    [ "${1:-}" = "--" ] && shift
    [ -x "$FB_BIN" ] || { echo "fbserver: $FB_BIN is not installed: skipped" >&2; exit 77; }
    # The server's folder goes with it: databases, security database, logs.
    trap 'stop_server "$dir" KILL; rm -rf "$dir"' EXIT
    # Whatever the command does (fails, crashes, is killed by a time-out's
    # SIGTERM), the server goes with it.
    child=
    trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null; exit 143' TERM INT HUP
    rm -f "$dir/port" # a port of its own, free now
    start "$dir"
    export KWIL_FBSERVER_DIR=$dir KWIL_FBSERVER_CTL=$SELF
    KWIL_FBSERVER_PORT=$(cat "$dir/port")
    export KWIL_FBSERVER_PORT KWIL_FBSERVER_PASSWORD=$FB_PASSWORD
    "$@" &
    child=$!
    rc=0
    wait "$child" || rc=$?
    exit $rc
    ;;
  *) die "unknown command $cmd" ;;
esac
