#!/usr/bin/env bash
# fuzz-feeds.sh [SECONDS]: builds the feed parser's libFuzzer target with
# clang (AddressSanitizer) and runs it for SECONDS (default 120), seeded with
# the public feed corpus when it is there. Crashing inputs land in
# build-fuzz/crashes; keep each as a regular test. Not run by ./test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-fuzz
secs=${1:-120}
mkdir -p "$out/corpus" "$out/crashes"
qt_flags=$(pkg-config --cflags --libs Qt6Core)
xml_flags=$(pkg-config --cflags --libs libxml-2.0 libcurl)
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address -I"$root" \
  "$root/feeds/fuzz/fuzz_feed.cpp" "$root/feeds/FeedParser.cpp" "$root/feeds/FeedFilters.cpp" \
  "$root/platform/DateTime.cpp" $qt_flags $xml_flags -o "$out/fuzz_feed"
seeds=()
corpus=$root/../../shared/feeds/public
[ -d "$corpus" ] && seeds+=("$corpus")
"$out/fuzz_feed" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/crashes/" "$out/corpus" "${seeds[@]}"
