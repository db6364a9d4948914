# Sourced by bench/figures.sh and bench/compare_starts.sh: the setting every start is measured
# in, and how a start is timed.

# Prepares the folder DATA and exports the environment of a registered start: the start order
# goes to the main drive page, nine capture drives, the maker's hosts unreachable.
start_setting() {
  local data=$1
  mkdir -p "$data/Zovrek"
  printf '{\n  "success": true,\n  "data": {\n    "user_email": "bench@example.com"\n  }\n}' >"$data/Zovrek/Zovrek.json"
  # A runtime folder of its own: a window already running for this user would take the start.
  mkdir -m 700 "$data/runtime"
  export XDG_RUNTIME_DIR="$data/runtime"
  export PROGRAMDATA="$data" ZOVREK_SMART_CAPTURE="$PWD/tests/fixtures/smartctl"
  export ZOVREK_DOWNLOAD_URL=http://127.0.0.1:9 ZOVREK_API_URL=http://127.0.0.1:9 ZOVREK_PING_HOST=localhost
  export QT_QPA_PLATFORM=xcb
}

# Milliseconds (one decimal) from the launch of a program until it paints, as the program
# reports the moment of its paint ("painted at N ns"): its own ending is not counted.
run_to_paint() {
  local start painted
  start=$(date +%s%N)
  painted=$(QT_MESSAGE_PATTERN='%{message}' "$@" 2>&1 | sed -n 's/^painted at \([0-9]*\) ns$/\1/p')
  [ -n "$painted" ] || { echo "no paint reported by $*" >&2; return 1; }
  awk -v ns=$((painted - start)) 'BEGIN {printf "%.1f\n", ns / 1e6}'
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
