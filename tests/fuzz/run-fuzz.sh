#!/usr/bin/env bash
# run-fuzz.sh [SECONDS]: builds the fuzz targets with clang into ./build-fuzz
# and runs each for SECONDS (default 60) from the seed corpus. A crash leaves
# its input in build-fuzz/; copy it into tests/fuzz/corpus/ to keep it.
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-60}
# The decoders log every refusal; a fuzzer needs none of that.
export QT_LOGGING_RULES="kwil.*=false"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKWIL_FUZZ=ON -DKWIL_WERROR=OFF >/dev/null
cmake --build build-fuzz --parallel 2 --target fuzz_images_spi fuzz_jpeg >/dev/null
for t in fuzz_images_spi fuzz_jpeg; do
  work=build-fuzz/corpus-$t
  mkdir -p "$work"
  (cd build-fuzz && ./bin/$t -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 \
     "corpus-$t" ../tests/fuzz/corpus)
done
