#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release tree, then the
# native drive libraries and their C interface again under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")
scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZOVREK_SANITIZE=ON -DZOVREK_NATIVE_ONLY=ON -DZOVREK_BUILD_BENCH=OFF
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$(nproc)")
