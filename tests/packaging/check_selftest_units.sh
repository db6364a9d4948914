#!/bin/sh
# Checks the self-test service and timer with systemd-analyze verify: the ExecStart program is
# the one just built (verify wants it to exist), the manual page is not looked up (it is
# installed only with the package). Any warning fails the check. Skipped (77) without systemd.
set -eu
build=$1
source=$2
command -v systemd-analyze >/dev/null 2>&1 || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#^ExecStart=/usr/bin/zovrek #ExecStart=$build/bin/zovrek #" "$source/packaging/zovrek-selftest.service" \
    >"$work/zovrek-selftest.service"
cp "$source/packaging/zovrek-selftest.timer" "$work/"
grep -q "^ExecStart=$build/bin/zovrek selftest --all scheduled\$" "$work/zovrek-selftest.service"
systemd-analyze verify --man=no "$work/zovrek-selftest.timer" "$work/zovrek-selftest.service" >"$work/out" 2>&1 || {
    cat "$work/out"
    exit 1
}
if [ -s "$work/out" ]; then
    cat "$work/out"
    exit 1
fi
# The timer's calendar is one systemd reads; the service's command is one the program takes.
systemd-analyze calendar "$(sed -n 's/^OnCalendar=//p' "$work/zovrek-selftest.timer")" >/dev/null
"$build/bin/zovrek" --help | grep -q "selftest DRIVE short|long|conveyance"
# Off by default: nothing in the package enables it.
if grep -rqs "zovrek-selftest" "$source/packaging/conffiles" "$source/packaging/"*.postinst; then
    echo "the self-test timer must stay off until enabled" >&2
    exit 1
fi
echo "zovrek-selftest.service and .timer verified"
