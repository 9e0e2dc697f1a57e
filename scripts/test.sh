#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the address and
# undefined-behaviour sanitizer build, and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)
fuzz_seconds=${CLASSNO_FUZZ_SECONDS:-60}

echo "== normal build"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test -j"$jobs" --output-on-failure

echo "== address and undefined-behaviour sanitizers"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DCLASSNO_SANITIZE=ON -DCLASSNO_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan -j"$jobs" --output-on-failure

echo "== fuzzing (${fuzz_seconds} s per target)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCLASSNO_FUZZ=ON -DCLASSNO_SANITIZE=ON -DCLASSNO_TESTS=OFF -DCLASSNO_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$jobs"
for target in build/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  corpus=$(mktemp -d)
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=1024 -print_final_stats=0 \
    "$corpus" fuzz/corpus 2>&1 | tail -n 3
  rm -rf "$corpus"
done
echo "== all tests passed"
