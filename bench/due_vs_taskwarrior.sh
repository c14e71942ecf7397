#!/usr/bin/env bash
# `kwil --due --limit 40` on 100,000 open notes (no instance running: the
# database opened directly) against Taskwarrior's `task next` on 100,000
# pending tasks: median wall time and peak memory of whole processes.
#
#   bench/due_vs_taskwarrior.sh [--install] [--runs N] [BUILD_DIR]
#
# BUILD_DIR (default ./build) holds bin/kwil and bin/kwil_gendb. --install
# installs Taskwarrior (Debian package taskwarrior) when it is missing. The
# data is made once per work folder ($KWIL_DUE_BENCH_DIR, default
# /tmp/kwil-due-bench) and reused by later runs.
set -euo pipefail

install=0
runs=7
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --install) install=1 ;;
    --runs) runs=$2; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(readlink -f "$build")
work=${KWIL_DUE_BENCH_DIR:-/tmp/kwil-due-bench}
notes=100000

if ! command -v task >/dev/null; then
  if [ "$install" -eq 1 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq taskwarrior
  else
    echo "Taskwarrior is not installed: run with --install (needs root) or apt-get install taskwarrior" >&2
    exit 1
  fi
fi
for tool in "$build/bin/kwil" "$build/bin/kwil_gendb" /usr/bin/time isql-fb python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

mkdir -p "$work/program" "$work/task" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" FIREBIRD_LOCK="$work/runtime/firebird"
cp "$build/bin/kwil" "$work/program/kwil"

# --- the data -----------------------------------------------------------------
if [ ! -s "$work/program/KWIL.FDB" ]; then
  echo "generating $notes notes ..." >&2
  "$build/bin/kwil_gendb" --notes "$notes" --out "$work/program/KWIL.FDB" --force >/dev/null
  isql-fb -q -user SYSDBA "$work/program/KWIL.FDB" <<'SQL' >/dev/null
update FUSEN set COMPLETED=0, USERID='DefaultUser';
commit;
SQL
fi
cat > "$work/taskrc" <<EOF
data.location=$work/task
confirmation=off
verbose=nothing
EOF
if [ ! -s "$work/task/pending.data" ]; then
  echo "generating $notes pending tasks ..." >&2
  # Written in Taskwarrior's own data format: a few seconds instead of
  # 100,000 `task add` calls.
  python3 - "$work/task/pending.data" "$notes" <<'PY'
import random, sys, time, uuid
random.seed(1)
now = int(time.time())
words = "review plan call write fix test read send buy clean check prepare".split()
projects = ["home", "work", "garden", "car", "books", "club"]
with open(sys.argv[1], "w") as f:
    for i in range(int(sys.argv[2])):
        entry = now - random.randint(0, 5 * 365 * 86400)
        fields = [
            'description:"%s %s %d"' % (random.choice(words), random.choice(words), i),
            'entry:"%d"' % entry,
            'modified:"%d"' % entry,
            'status:"pending"',
            'uuid:"%s"' % uuid.UUID(int=random.getrandbits(128), version=4),
        ]
        if random.random() < 0.5:
            fields.append('project:"%s"' % random.choice(projects))
        if random.random() < 0.25:
            fields.append('due:"%d"' % (entry + random.randint(0, 90 * 86400)))
        if random.random() < 0.3:
            fields.append('priority:"%s"' % random.choice("HML"))
        f.write("[" + " ".join(fields) + "]\n")
PY
  : > "$work/task/completed.data"
fi

# --- the runs -----------------------------------------------------------------
# measure NAME COMMAND...: runs it $runs times; prints "NAME median_s peak_KiB".
measure() {
  local name=$1 i
  shift
  # one run to warm the caches, which must succeed
  "$@" >/dev/null 2>"$work/warm.err" || { echo "$name failed: $*" >&2; cat "$work/warm.err" >&2; exit 1; }
  for i in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time.$i" "$@" >/dev/null 2>&1
  done
  local mid=$(((runs + 1) / 2))
  printf '%s %s %s\n' "$name" \
    "$(cat "$work"/time.* | awk '{ print $1 }' | sort -n | sed -n "${mid}p")" \
    "$(cat "$work"/time.* | awk '{ print $2 }' | sort -n | sed -n "${mid}p")"
  rm -f "$work"/time.*
}

# Without a display, as from cron; no instance runs, so the database is
# opened directly.
kwil_line=$(measure kwil env -u DISPLAY -u WAYLAND_DISPLAY "$work/program/kwil" --due --limit 40)
[ "$("$work/program/kwil" --due --limit 40 | wc -l)" -eq 40 ] || { echo "kwil --due printed no 40 lines" >&2; exit 1; }
task_line=$(measure task env TASKRC="$work/taskrc" task rc.gc=off limit:40 next)

read -r _ kt km <<<"$kwil_line"
read -r _ tt tm <<<"$task_line"
printf '%-44s %10s %14s\n' "command ($notes open notes / pending tasks)" "median s" "peak RSS MiB"
printf '%-44s %10s %14.1f\n' "kwil --due --limit 40" "$kt" "$(awk -v k="$km" 'BEGIN { print k / 1024 }')"
printf '%-44s %10s %14.1f\n' "task rc.gc=off limit:40 next" "$tt" "$(awk -v k="$tm" 'BEGIN { print k / 1024 }')"
awk -v kt="$kt" -v tt="$tt" -v km="$km" -v tm="$tm" 'BEGIN {
  speed = tt / kt; mem = km / tm
  printf "kwil is %.1f times as fast (target: 10) with %.0f %% of the memory (target: at most 20 %%)\n", speed, mem * 100
}'
