#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release tree, then the whole
# tree again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
# Under CI (CI=true) a new compiler warning fails the build; elsewhere it is shown, so a
# developer's tree keeps the flags ./run.sh built it with.
werror=()
if [[ ${CI:-} == true ]]; then werror=(-DZOVREK_WERROR=ON); fi
scripts/setup.sh build "${werror[@]}"
scripts/check_format.sh
(cd build && ctest --output-on-failure -j"$(nproc)")

# NATIVE_ONLY is named so a tree once configured with it builds everything again.
scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZOVREK_SANITIZE=ON -DZOVREK_NATIVE_ONLY=OFF \
  -DZOVREK_BUILD_BENCH=OFF "${werror[@]}"
# fast_unwind_on_malloc=0: Debian's libraries have no frame pointers, so the fast unwinder
# stops a leak's stack at the first library frame, and a suppression could then only name a
# whole library (a 106-byte Qt string left at a window test's exit was once reported from
# QArrayData::allocate alone). Only the tests marked FAST_UNWIND in tests/CMakeLists.txt,
# which allocate heavily and start no Qt thread, use the fast one.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The native libraries' tests run with no suppression at all: every record the libraries
# allocate must come back through their free entries.
(cd build-sanitize && LSAN_OPTIONS= ctest --output-on-failure -j"$(nproc)" -L '^native$')
# print_suppressions=0: the table of matched suppressions would otherwise end the standard
# error of every program the end-to-end tests start and read.
suppressions="$PWD/tests/sanitize/lsan.supp"
(cd build-sanitize && LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
  ctest --output-on-failure -j"$(nproc)" -LE '^native$')
