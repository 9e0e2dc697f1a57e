#!/usr/bin/env bash
# Sets up, builds and starts the calculator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DCLASSNO_TESTS=OFF -DCLASSNO_BENCH=OFF >/dev/null
cmake --build build/run -j"$(nproc)" --target classno >/dev/null
exec build/run/classno "$@"
