#!/usr/bin/env bash
# Feed items become notes on a real desktop: a subscription points at a
# local HTTP server, "フィード取り込み" from the tray imports its items and
# the desktop shows them at once.
#
#   kwil_feeds_test.sh KWIL INITIALDB SESSION_TOOL
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/kwil_session.sh"

if [ "${1:-}" = --inside ]; then
  cd program
  export FIREBIRD_LOCK="$XDG_RUNTIME_DIR/kwil-firebird"
  visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep -q .; }

  # The feed, served from 127.0.0.1 only.
  mkdir -p ../served
  when=$(date -u -R -d '-1 hour')
  cat > ../served/feed.xml <<XML
<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>local</title>
<item><title>FeedItemOne</title><link>http://example.invalid/1</link>
<description>&lt;p&gt;first body&lt;/p&gt;</description><pubDate>$when</pubDate></item>
<item><title>FeedItemTwo</title><link>http://example.invalid/2</link>
<description>日本語の本文</description><pubDate>$when</pubDate></item>
</channel></rss>
XML
  python3 -m http.server 0 --bind 127.0.0.1 --directory ../served >../server.out 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  wait_for 10 grep -q 'port [0-9]' ../server.out || fail "no HTTP server"
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' ../server.out | head -n 1)

  # First start makes the database; then the subscription is added.
  ./kwil 2>../kwil.err &
  pid=$!
  first_start_box
  kill -TERM "$pid"; wait "$pid" || fail "kwil ended badly after the first start"
  isql-fb -q -user SYSDBA KWIL.FDB <<SQL >/dev/null || fail "cannot add the subscription"
insert into RSSCONFIG(USERID,TITLE,FEEDURI,DATESPAN,FUSENTYPE,FUSENGROUP,ENABLED)
  values('DefaultUser','local','http://127.0.0.1:$port/feed.xml',7,5,0,1);
commit;
SQL

  ./kwil 2>>../kwil.err &
  pid=$!
  tray_icon || wait_for 20 tray_icon || fail "no tray icon"
  tray_icon
  visible FeedItemOne && fail "the item was there before the import"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 0.7
  # 新規作成, 重ねて配置, 並べて配置, 元の位置に戻す, 再読み込み, フィード取り込み
  xdotool key --delay 200 Down Down Down Down Down Down
  "$KWIL_SESSION_TOOL" shot "$PWD/../feeds-menu.png" || true
  xdotool key Return
  wait_for 20 visible FeedItemOne || fail "the imported item did not open"
  wait_for 5 visible FeedItemTwo || fail "the second item did not open"
  sleep 1
  "$KWIL_SESSION_TOOL" shot "$PWD/../feeds-imported.png" || true
  grep -q 'GET /feed.xml' ../server.out || fail "the server saw no request"

  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "kwil ended with $rc"
  out=$(echo "select 'row:' || TITLE || '|' || GUID || '|' || cast(MEMO as varchar(200)) from FUSEN order by IDKEY;" |
    timeout 30 isql-fb -q -user SYSDBA KWIL.FDB 2>&1) || fail "isql-fb: $out"
  flat=$(echo "$out" | tr -d '\r\n')
  echo "$flat" | grep -q 'row:FeedItemOne|http://example.invalid/1|first bodyLink: http://example.invalid/1' ||
    fail "unexpected rows: $out"
  echo "$flat" | grep -q 'row:FeedItemTwo|http://example.invalid/2|日本語の本文Link: http://example.invalid/2' ||
    fail "unexpected rows: $out"
  [ "$(echo "$out" | grep -c 'row:')" -eq 2 ] || fail "not two notes: $out"
  echo PASS
  exit 0
fi

kwil_session_run 150 "$@"
