#!/usr/bin/env bash
# Start to main page painted of several builds, and of the minimal window, interleaved: each
# round runs every program once, and each takes each place in the round in turn, so that
# neither the order nor a drift of the machine's speed falls on one side. For judging a single
# change: build the tree before it and after it into two folders and name both.
#   bench/compare_starts.sh ROUNDS BUILD_DIR...
# Prints the median of each, in ms, and its ratio to the minimal window (the first build's).
# Set XVFB_RESET=1 for an X server that resets itself after each program (no -noreset), as
# bench/figures.sh measured before 2026-12-15.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: bench/compare_starts.sh ROUNDS BUILD_DIR..." >&2; exit 2; }
rounds=$1
shift
builds=()
for build in "$@"; do builds+=("$(realpath "$build")"); done

source bench/start_setting.sh
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
start_setting "$data"

compare() {
  local programs=() count i j index
  for build in "${builds[@]}"; do programs+=("$build/bin/startup_to_main_page"); done
  programs+=("${builds[0]}/bin/minimal_tray_window")
  count=${#programs[@]}
  for i in $(seq "$rounds"); do
    for j in $(seq 0 $((count - 1))); do
      index=$(((i + j) % count))
      run_to_paint "${programs[$index]}" >>"$data/$index"
    done
  done
  local minimal
  minimal=$(median <"$data/$((count - 1))")
  for index in $(seq 0 $((count - 2))); do
    local zovrek
    zovrek=$(median <"$data/$index")
    echo "${builds[$index]}: ${zovrek} ms, minimal window ${minimal} ms, ratio $(awk -v a="$zovrek" -v b="$minimal" 'BEGIN {printf "%.3f", a / b}')"
  done
}

server="-screen 0 1280x800x24"
[ -n "${XVFB_RESET:-}" ] || server="$server -noreset"
xvfb-run -a -s "$server" bash -c "
  $(declare -f compare run_to_paint median)
  rounds=$rounds data=$data
  builds=($(printf '%q ' "${builds[@]}"))
  compare
"
