#!/usr/bin/env bash
# The manual page and --help name the same commands, options and settings, so that neither
# falls behind the other.
#   check_manual.sh PROGRAM MANUAL_PAGE
set -euo pipefail
program="$1"
manual="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$program" --help >"$work/help"
# The page's source without its font changes and with its minus signs as typed.
sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/"//g' "$manual" >"$work/page"
# One section of the page, from its .SH line to the next.
section() { awk -v name="$1" '/^\.SH /{on = ($2 == name)} on' "$work/page"; }

# Help: the first word of each line of the command list; the options and settings anywhere.
awk '/^Commands:/{on=1; next} /^$/{on=0} on && /^  [a-z-]/{print $1}' "$work/help" | sort -u >"$work/help.commands"
grep -oE -- '--[a-z]+' "$work/help" | sort -u >"$work/help.options"
grep -oE '\b(PROGRAMDATA|ZOVREK_[A-Z_]+)\b' "$work/help" | sort -u >"$work/help.settings"

# Page: the tag of each entry under COMMANDS and ENVIRONMENT; options in SYNOPSIS and COMMANDS.
section COMMANDS | awk '/^\.TP/{getline; sub(/^\.[BIR]+ /, ""); print $1}' | sort -u >"$work/page.commands"
{ section SYNOPSIS; section COMMANDS; } | grep -oE -- '--[a-z]+' | sort -u >"$work/page.options"
section ENVIRONMENT | awk '/^\.TP/{getline; sub(/^\.[BIR]+ /, ""); print $1}' | sort -u >"$work/page.settings"

status=0
for kind in commands options settings; do
  if [ ! -s "$work/help.$kind" ]; then
    echo "FAIL: no $kind found in --help"
    status=1
  fi
  if ! diff -u --label "--help $kind" --label "manual page $kind" "$work/help.$kind" "$work/page.$kind"; then
    echo "FAIL: --help and the manual page differ in their $kind"
    status=1
  fi
done
[ "$status" = 0 ] && echo "manual page and --help agree: $(wc -l <"$work/help.commands") commands," \
  "$(wc -l <"$work/help.options") options, $(wc -l <"$work/help.settings") settings"
exit "$status"
