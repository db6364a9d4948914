#!/usr/bin/env bash
# Every figure we hold ourselves to, measured on this machine in one go:
#  - process start to the main drive page painted, and resident memory once settled, for
#    Zovrek, a minimal Qt 6 tool window with a tray icon and one label, and GSmartControl when it is installed;
#  - idle system calls with the window hidden (strace), between data-log ticks;
#  - the drive evaluation, capture read, data-log merge and report benchmarks.
# Needs xvfb-run and xdotool; strace for the idle figure.
#   bench/figures.sh [BUILD_DIR] [RUNS] [IDLE_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
runs="${2:-10}"
idle_seconds="${3:-60}"
bin="$build/bin"

source bench/start_setting.sh
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
start_setting "$data"

measure() {
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

  # Medians of runs of zovrek's start and the minimal window's, taken in turns so that a
  # change in the machine's load falls on both alike.
  # With COLD set, the page cache is dropped before every run: the libraries, fonts and
  # program come from the disk (root only).
  start_medians() {
    local count=$1
    : >"$data/z" && : >"$data/m"
    for _ in $(seq "$count"); do
      [ -z "${COLD:-}" ] || { sync; echo 3 >/proc/sys/vm/drop_caches; }
      run_to_paint "$bin/startup_to_main_page" >>"$data/z"
      [ -z "${COLD:-}" ] || { sync; echo 3 >/proc/sys/vm/drop_caches; }
      run_to_paint "$bin/minimal_tray_window" >>"$data/m"
    done
    echo "$(median <"$data/z") $(median <"$data/m")"
  }

  # Median wall time in ms from start until a window of the program is visible (for a
  # program we cannot make quit at its first paint), polling every 5 ms.
  time_to_window() {
    for _ in $(seq "$runs"); do
      local start end pid
      start=$(date +%s%N)
      "$@" >/dev/null 2>&1 &
      pid=$!
      until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.005; done
      end=$(date +%s%N)
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
      echo $(((end - start) / 1000000))
    done | median
  }

  settled_rss() { # resident memory in kB after 8 s, median of three runs
    for _ in 1 2 3; do
      "$@" >/dev/null 2>&1 &
      local pid=$!
      sleep 8
      awk '/VmRSS/ {print $2}' "/proc/$pid/status"
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    done | median
  }

  local z m g zr mr gr
  read -r z m < <(start_medians "$runs")
  zr=$(settled_rss "$bin/zovrek")
  mr=$(settled_rss "$bin/minimal_tray_window" --stay)
  echo "start to main page painted (median of $runs):"
  echo "  zovrek ${z} ms, minimal Qt window ${m} ms, ratio $(ratio "$z" "$m") (goal: at most 1.25)"
  if [ -w /proc/sys/vm/drop_caches ]; then
    local zc mc
    read -r zc mc < <(COLD=1 start_medians 5)
    echo "  cold, page cache dropped before each run (median of 5): zovrek ${zc} ms, minimal ${mc} ms, ratio $(ratio "$zc" "$mc")"
  fi
  if command -v gsmartcontrol >/dev/null; then
    g=$(time_to_window gsmartcontrol)
    echo "  gsmartcontrol to its window ${g} ms, zovrek/gsmartcontrol $(ratio "$z" "$g")"
  else
    echo "  gsmartcontrol: not installed"
  fi
  echo "resident memory once settled:"
  echo "  zovrek ${zr} kB, minimal Qt window ${mr} kB, ratio $(ratio "$zr" "$mr") (goal: at most 1.3)"
  if command -v gsmartcontrol >/dev/null; then
    gr=$(settled_rss gsmartcontrol)
    echo "  gsmartcontrol ${gr} kB, zovrek/gsmartcontrol $(ratio "$zr" "$gr")"
  fi

  if command -v strace >/dev/null; then
    "$bin/zovrek" >/dev/null 2>&1 &
    local pid=$!
    sleep 6
    # Hidden as the tray's "Hide" hides it: the window is unmapped.
    for window in $(xdotool search --pid "$pid"); do xdotool windowunmap "$window" 2>/dev/null || true; done
    sleep 2
    timeout "$idle_seconds" strace -f -c -o "$data/idle" -p "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    echo "idle, window hidden, ${idle_seconds} s between data-log ticks (strace -f -c, all threads):"
    # strace writes no table at all when no thread made a single call.
    awk '$1 ~ /^[0-9.]+$/ && NF >= 5 {print ($NF == "total" ? "  all: " : "    " $NF ": ") $4; seen = 1}
         END {if (!seen) print "  all: 0"}' "$data/idle"
  fi
}

# -noreset: a desktop's X server runs on when a program ends. Xvfb resets itself each time
# its last client leaves (about 60 ms of its processor time here), and each reset ran into the
# start measured next, of either program: the figures then measured the X server's reset.
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c "
  $(declare -f measure run_to_paint median)
  runs=$runs data=$data bin=$bin idle_seconds=$idle_seconds
  measure
"

echo "benchmarks:"
"$bin/evaluate_drive_bench" --benchmark_format=console 2>/dev/null | grep -E '^[A-Za-z]'
"$bin/capture_read_bench" 2>/dev/null | grep -E '^[A-Za-z]'
"$bin/datalog_merge_bench" 2>/dev/null | grep -E '^[A-Za-z]'
"$bin/report_bench" 2>/dev/null | grep -E '^[A-Za-z]'
