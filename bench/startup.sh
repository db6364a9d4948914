#!/usr/bin/env bash
# Start-up time and settled memory of Zovrek beside a minimal Qt 6 window with a tray icon.
# Needs xvfb-run (package xvfb). Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-10}"
bin="$build/bin"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/Zovrek"
# A registered computer: the start order goes to the main drive page.
printf '{\n  "success": true,\n  "data": {\n    "user_email": "bench@example.com"\n  }\n}' >"$data/Zovrek/Zovrek.json"
export PROGRAMDATA="$data" ZOVREK_SMART_CAPTURE="$PWD/tests/fixtures/smartctl"
export ZOVREK_DOWNLOAD_URL=http://127.0.0.1:9 ZOVREK_API_URL=http://127.0.0.1:9 ZOVREK_PING_HOST=localhost
export QT_QPA_PLATFORM=xcb

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

time_runs() { # prints the median wall time in ms of `runs` runs of "$@"
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e' -o "$data/t" "$@" >/dev/null 2>&1 || true
    awk '{printf "%d\n", $1 * 1000}' "$data/t"
  done | median
}

settled_rss() { # resident memory in kB of "$@" after 8 s
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 8
  awk '/VmRSS/ {print $2}' "/proc/$pid/status"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
}

xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
  $(declare -f median time_runs settled_rss)
  runs=$runs data=$data
  z=\$(time_runs $bin/startup_to_main_page); m=\$(time_runs $bin/minimal_tray_window)
  echo \"start to main page painted: zovrek \${z} ms, minimal window \${m} ms, ratio \$(awk -v a=\$z -v b=\$m 'BEGIN {printf \"%.2f\", a / b}')\"
  zr=\$(settled_rss $bin/zovrek); mr=\$(settled_rss $bin/minimal_tray_window --stay)
  echo \"resident memory settled: zovrek \${zr} kB, minimal window \${mr} kB, ratio \$(awk -v a=\$zr -v b=\$mr 'BEGIN {printf \"%.2f\", a / b}')\"
"
