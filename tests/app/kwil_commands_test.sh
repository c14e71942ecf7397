#!/usr/bin/env bash
# The commands from outside on a real desktop: handed to the running program
# (a new note opens at once, the due list, an iCalendar file written where the
# caller stands, a feed import from a local server, the list window), then
# done directly on the database once the program has ended, and --show
# starting the program. Every command but that last one runs without a
# display, as from cron or ssh.
#
#   kwil_commands_test.sh KWIL INITIALDB SESSION_TOOL
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  enter_program
  visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep -q .; }
  # As from cron: no display of any kind.
  bare() { env -u DISPLAY -u XAUTHORITY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
  # run EXPECTED_STATUS COMMAND...: output in ../out and ../err.
  run() {
    local want=$1 rc=0
    shift
    bare "$@" >../out 2>../err || rc=$?
    [ "$rc" -eq "$want" ] || fail "$* ended with $rc, not $want: $(cat ../out ../err)"
  }
  # ics_check FILE TITLE...: the file parses as iCalendar and holds these tasks.
  ics_check() {
    /usr/bin/python3 - "$@" <<'PY' || fail "iCalendar check of $1"
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
todos = {str(t['SUMMARY']): t for t in cal.walk('VTODO')}
for title in sys.argv[2:]:
    assert title in todos, (title, sorted(todos))
    assert str(todos[title]['UID']).startswith('kwil-'), todos[title]['UID']
print(len(todos))
PY
  }

  mkdir -p ../served
  # An import takes only items newer than the newest it took before.
  when=$(date -u -R -d '-1 hour')
  later=$(date -u -R -d '-30 minutes')
  item() {
    local d=$when
    [ "$1" = FeedThree ] && d=$later
    echo "<item><title>$1</title><link>http://example.invalid/$1</link><description>d</description><pubDate>$d</pubDate></item>"
  }
  feed() { { echo '<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>local</title>'; for i in "$@"; do item "$i"; done; echo '</channel></rss>'; } > ../served/feed.xml; }
  feed FeedOne FeedTwo
  python3 -m http.server 0 --bind 127.0.0.1 --directory ../served >../server.out 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  wait_for 10 grep -q 'port [0-9]' ../server.out || fail "no HTTP server"
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' ../server.out | head -n 1)

  # The command line itself.
  run 2 ./kwil --bogus
  grep -q -- '--bogus' ../err && grep -q -- '--export-ics' ../err || fail "no usage: $(cat ../err)"
  [ -s ../out ] && fail "usage on standard output"
  run 0 ./kwil --help
  grep -q -- '--import-feeds' ../out || fail "help lacks --import-feeds"
  # Before the first start there is no database, and a command makes none.
  run 1 ./kwil --due
  grep -q 'データベースファイルが存在しないため' ../err || fail "no message: $(cat ../err)"
  [ -e KWIL.FDB ] && fail "a command made a database"

  # The first start makes the database; a subscription and a group are added.
  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  stop_kwil
  isql-fb -q -user SYSDBA KWIL.FDB <<SQL >/dev/null || fail "cannot set up the database"
insert into RSSCONFIG(USERID,TITLE,FEEDURI,DATESPAN,FUSENTYPE,FUSENGROUP,ENABLED)
  values('DefaultUser','local','http://127.0.0.1:$port/feed.xml',7,5,0,1);
insert into RSSCONFIG(USERID,SEQNUM,TITLE,FEEDURI,DATESPAN,FUSENTYPE,FUSENGROUP,ENABLED)
  values('DefaultUser',99,'BrokenFeed','http://127.0.0.1:$port/missing.xml',7,5,0,1);
insert into FUSENGROUP(IDKEY,LABEL,VISIBLE) values(7,'仕事,会議',1);
commit;
SQL

  # --- handed to the running program ---------------------------------------
  ./kwil 2>>../kwil.err &
  pid=$!
  tray_icon || wait_for 20 tray_icon || fail "no tray icon"

  run 0 ./kwil --new --group '仕事,会議' CmdNote "first line; of the body"
  id=$(cat ../out)
  [[ "$id" =~ ^[0-9]+$ ]] || fail "no key printed: $id"
  wait_for 10 visible CmdNote || fail "the new note did not open at once"
  run 1 ./kwil --new --type NoSuchType Whatever
  grep -q '種類が見つかりません: NoSuchType' ../err || fail "unknown type: $(cat ../err)"

  run 0 ./kwil --due
  printf '%s' "$(cat ../out)" | grep -qP "^$id\t[0-9]+\t\d{4}-\d\d-\d\d \d\d:\d\d\t\tCmdNote\$" ||
    fail "--due lacks the new note: $(cat ../out)"
  cp ../out ../due-running
  run 0 ./kwil --due --limit 1
  [ "$(wc -l < ../out)" -eq 1 ] || fail "--limit 1 gave $(cat ../out)"

  # A relative file is where the caller stands, not where the program runs.
  mkdir -p ../elsewhere
  (cd ../elsewhere && bare ../program/kwil --export-ics running.ics) || fail "export"
  [ -s ../elsewhere/running.ics ] || fail "no file beside the caller"
  ics_check ../elsewhere/running.ics CmdNote >/dev/null
  grep -q 'CATEGORIES:仕事\\,会議' ../elsewhere/running.ics || fail "group not escaped"

  run 0 ./kwil --import-feeds
  grep -q 'フィードから 2 件' ../out || fail "import: $(cat ../out ../err)"
  grep -q 'BrokenFeed' ../err || fail "the failed feed was not told: $(cat ../err)"
  wait_for 20 visible FeedOne || fail "the imported note did not open"

  list_window && fail "the list window was already up"
  run 0 ./kwil --show
  wait_for 10 list_window || fail "--show did not bring up the list window"
  "$KWIL_SESSION_TOOL" shot "$PWD/../commands-running.png" || true
  stop_kwil

  # --- done directly, the program not running --------------------------------
  run 0 ./kwil --due
  diff <(cut -f1,5 ../due-running | grep -v Feed) <(cut -f1,5 ../out | grep -v Feed) ||
    fail "the direct --due differs from the running program's"
  run 0 ./kwil --new DirectNote "本文"
  id2=$(cat ../out)
  run 0 ./kwil --export-ics "$PWD/../direct.ics"
  n=$(ics_check ../direct.ics CmdNote DirectNote FeedOne FeedTwo)
  [ "$n" -eq 4 ] || fail "$n tasks exported, not 4"
  feed FeedOne FeedTwo FeedThree
  run 0 ./kwil --import-feeds
  grep -q 'フィードから 1 件' ../out || fail "direct import: $(cat ../out ../err)"
  grep -q 'BrokenFeed' ../err || fail "the failed feed was not told: $(cat ../err)"
  out=$(echo "select 'row:' || TITLE || '|' || FGROUP || '|' || COMPLETED from FUSEN where IDKEY=$id2;" |
    timeout 30 isql-fb -q -user SYSDBA KWIL.FDB 2>&1) || fail "isql-fb: $out"
  echo "$out" | grep -q 'row:DirectNote|0|0' || fail "direct note row: $out"

  # With nothing running, --show starts Kwil with its list window up.
  ./kwil --show 2>>../kwil.err &
  pid=$!
  wait_for 20 list_window || fail "--show did not start Kwil with the list window"
  wait_for 10 visible DirectNote || fail "the started Kwil shows no notes"
  stop_kwil
  echo PASS
  exit 0
fi

kwil_session_run 200 "$@"
