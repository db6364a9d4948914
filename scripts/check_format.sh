#!/usr/bin/env bash
# Checks every C and C++ file the repository tracks against .clang-format, and names the ones
# that differ. Usage: scripts/check_format.sh [--fix]   (--fix formats them in place)
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $format ]]; then
  echo "check_format.sh: clang-format is not installed (apt-get install clang-format)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
  "$format" -i "${files[@]}"
  exit 0
fi

# One run over every file: each difference is reported as "FILE:LINE:COL: error: ...".
status=0
report=$("$format" --dry-run -Werror "${files[@]}" 2>&1) || status=$?
mapfile -t differing < <(printf '%s\n' "$report" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if ((status != 0 && ${#differing[@]} == 0)); then
  printf '%s\n' "$report" >&2
  echo "check_format.sh: clang-format failed (exit $status)" >&2
  exit 2
fi
if ((${#differing[@]})); then
  echo "check_format.sh: ${#differing[@]} file(s) differ from .clang-format (scripts/check_format.sh --fix):" >&2
  printf '  %s\n' "${differing[@]}" >&2
  exit 1
fi
echo "check_format.sh: ${#files[@]} files match .clang-format"
