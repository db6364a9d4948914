#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one in turn on its seeds.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR] [TARGET...]
#   SECONDS_PER_TARGET  default 60
#   BUILD_DIR           default build-fuzz in the repository
#   TARGET...           default every target (names as in fuzz/CMakeLists.txt)
# Each target starts from a scratch corpus (BUILD_DIR/fuzz-run/TARGET/corpus) filled with the
# test fixtures and fuzz/seeds/TARGET; findings land in BUILD_DIR/fuzz-run/TARGET/artifacts.
# Exits 1 when any target found a crash, a leak, undefined behaviour or a time-out.
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$repo/build-fuzz}
shift $(($# < 2 ? $# : 2))
jobs=${ZOVREK_FUZZ_JOBS:-$(nproc)}

# name, longest input, fixtures copied in as seeds ("FILE-GLOB" or "PREFIX:FILE-GLOB": a
# target whose first byte picks a mode gets the prefix in front of each fixture).
targets=(
  "smartctl_fuzzer 131072 tests/fixtures/smartctl/*.json tests/fixtures/native/*.json"
  "drive_summary_fuzzer 512"
  "hardware_facts_fuzzer 8192 1:tests/fixtures/native/handmade-hardware-info.txt"
  "battery_report_fuzzer 65536 tests/fixtures/battery/*.html"
  "ini_file_fuzzer 4096"
  "records_fuzzer 16384"
  "email_check_fuzzer 1024"
)

selected() {
  [[ $# -le 1 ]] && return 0
  local wanted
  for wanted in "${@:2}"; do [[ $wanted == "$1" ]] && return 0; done
  return 1
}

if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "fuzz/run.sh: SECONDS_PER_TARGET must be a positive whole number, not '$seconds'" >&2
  exit 2
fi

echo "== configuring and building the fuzz targets in $build"
mkdir -p "$build"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang-14 CXX=clang++-14 cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DZOVREK_FUZZ=ON -DZOVREK_BUILD_TESTS=OFF -DZOVREK_BUILD_BENCH=OFF >"$build/fuzz-configure.log" 2>&1 \
  || { cat "$build/fuzz-configure.log" >&2; exit 2; }
cmake --build "$build" --target zovrek_fuzzers -j "$jobs" || exit 2

# The records target writes files at every run: a memory-backed temporary folder keeps the
# disk's syncs out of its pace.
scratch=$(mktemp -d -p "$([[ -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")" zovrek-fuzz.XXXXXX) || exit 2
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

summary=()
failed=0
for entry in "${targets[@]}"; do
  read -r name max_len fixtures <<<"$entry"
  selected "$name" "$@" || continue
  work=$build/fuzz-run/$name
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"

  for spec in $fixtures; do
    prefix=""
    if [[ $spec == *:* ]]; then
      prefix=${spec%%:*}
      spec=${spec#*:}
    fi
    for file in "$repo"/$spec; do
      [[ -f $file ]] || continue
      { printf '%s' "$prefix"; cat "$file"; } >"$work/corpus/fixture-$(basename "$file")"
    done
  done
  if [[ -d $repo/fuzz/seeds/${name%_fuzzer} ]]; then
    cp "$repo/fuzz/seeds/${name%_fuzzer}"/* "$work/corpus/" 2>/dev/null
  fi
  seeds=$(find "$work/corpus" -type f | wc -l)

  options=(-max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=30
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  dict=$repo/fuzz/dict/${name%_fuzzer}.dict
  [[ -f $dict ]] && options+=(-dict="$dict")

  echo "== $name: $seconds s, $seeds seeds, max_len $max_len"
  "$build/fuzz/$name" "${options[@]}" "$work/corpus" >"$work/log" 2>&1
  status=$?

  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -n 1)
  corpus=$(find "$work/corpus" -type f | wc -l)
  if ((status == 0)); then
    result="clean"
  else
    failed=1
    finding=$(find "$work/artifacts" -type f | head -n 1)
    result="FOUND (exit $status): ${finding:-no artifact, see $work/log}"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|property broken|.*runtime error)" "$work/log" | head -n 5
    echo "   log: $work/log"
  fi
  line="$name: executions ${executions:-?}, exec/s ${speed:-?}, corpus $corpus (from $seeds seeds), $result"
  echo "   $line"
  summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
