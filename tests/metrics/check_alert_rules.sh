#!/usr/bin/env bash
# The packaged alerting rules, checked by promtool and unit-tested with `promtool test rules`
# against what the program serves for the fixture drives: a day of hourly collections of the
# nine drives, then one in which a disk has reallocated 1975 sectors and reports itself failing.
# Hard disks are held to 45 °C here, so that the warmest one (49 °C) is too hot.
#   check_alert_rules.sh PROGRAM SOURCE_DIR
# Exits 77 (skipped) when promtool is not installed.
set -euo pipefail
program="$1"
source="$2"
rules="$source/packaging/zovrek-alerts.yml"

if ! command -v promtool >/dev/null; then
  echo "SKIP: promtool is not installed (scripts/setup.sh installs prometheus)"
  exit 77
fi
promtool check rules "$rules"

work="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir "$work/before" "$work/after" "$work/data"
cp "$source"/tests/fixtures/smartctl/*.json "$work/before/"
cp "$source"/tests/fixtures/smartctl/*.json "$work/after/"
cp "$source/tests/fixtures/smartctl-hand-edited/hdd-wdc-wd181kryz-hand-edited-failed-on-5.json" \
  "$work/after/hdd-wdc-wd181kryz.json"
for state in before after; do
  PROGRAMDATA="$work/data" ZOVREK_SMART_CAPTURE="$work/$state" ZOVREK_HDD_TEMP_LIMIT=45 "$program" metrics \
    >"$work/$state.prom"
  promtool check metrics <"$work/$state.prom"
done

# Every series as a scrape of the exporter on host1 gives it: the value before for 24 hourly
# samples, then the value after. The collection's time is the sample's own.
series() { grep -v '^#' "$1" | grep -v '^zovrek_collect_timestamp_seconds' | sed 's/ [^ ]*$//' ; }
valueOf() { awk -v series="$1 " 'index($0, series) == 1 { print $NF; exit }' "$2"; }
{
  echo "rule_files: ['$rules']"
  echo "evaluation_interval: 1h"
  echo "tests:"
  echo "  - interval: 1h"
  echo "    input_series:"
  sort -u <(series "$work/before.prom") <(series "$work/after.prom") | while IFS= read -r name; do
    before="$(valueOf "$name" "$work/before.prom")"
    after="$(valueOf "$name" "$work/after.prom")"
    [[ "$name" == *"{"* ]] && labelled="${name%\}},instance=\"host1\"}" || labelled="$name{instance=\"host1\"}"
    printf "      - series: '%s'\n        values: '%s%s'\n" "${labelled//\'/\'\'}" \
      "${before:-_}x23 " "${after:-_}"
  done
  printf "      - series: 'zovrek_collect_timestamp_seconds{instance=\"host1\"}'\n        values: '0+3600x24'\n"
  cat "$source/tests/metrics/alert_rules_expected.yml"
} >"$work/test.yml"
promtool test rules "$work/test.yml"
