#!/usr/bin/env bash
# Builds the Debian package from a built tree into a temporary folder and checks it with the
# field's tools: desktop-file-validate, appstreamcli, lintian (no errors), and its contents.
#   check_package.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) only when one of the tools is not installed.
set -euo pipefail
build="$1"
source="$2"

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

desktop-file-validate "$source/packaging/example.zovrek.Zovrek.desktop" "$source/packaging/zovrek-autostart.desktop"
appstreamcli validate --no-net "$build/packaging/example.zovrek.Zovrek.metainfo.xml"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/zovrek_*.deb)"

# lintian's errors fail the check; warnings are printed for a reader.
lintian --tag-display-limit 0 "$deb" | tee "$work/lintian.log" || true
if grep -q '^E: ' "$work/lintian.log"; then
  echo "FAIL: lintian reports errors"
  exit 1
fi

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/zovrek /usr/lib/zovrek/zovrek /usr/lib/zovrek/libworking.so /usr/lib/zovrek/libharddrive_info.so \
  /usr/lib/zovrek/libzovrek_report_module.so /usr/lib/zovrek/libzovrek_signature_module.so \
  /usr/lib/zovrek/libzovrek_history_store_module.so \
  /usr/share/applications/example.zovrek.Zovrek.desktop /usr/share/metainfo/example.zovrek.Zovrek.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/example.zovrek.Zovrek.png /usr/share/icons/hicolor/256x256/apps/example.zovrek.Zovrek.png \
  /usr/share/icons/hicolor/scalable/apps/example.zovrek.Zovrek.svg /etc/xdg/autostart/example.zovrek.Zovrek.desktop \
  /usr/share/polkit-1/actions/example.zovrek.Zovrek.policy /lib/systemd/system/zovrek-collect.service \
  /lib/systemd/system/zovrek-collect.timer /usr/share/man/man1/zovrek.1.gz /var/lib/zovrek/; do
  if ! grep -qxF "$path" "$work/contents"; then
    echo "FAIL: the package lacks $path"
    exit 1
  fi
done

depends="$(dpkg-deb -f "$deb" Depends)"
for package in smartmontools pkexec libqt6core6 libcairo2 libqt6sql6-sqlite; do
  if ! grep -qE "(^|, )$package( |,|$)" <<<"$depends"; then
    echo "FAIL: Depends lacks $package: $depends"
    exit 1
  fi
done

# The program finds its own folder's libraries; the installed tree runs without the build tree.
dpkg-deb -x "$deb" "$work/root"
readelf -d "$work/root/usr/lib/zovrek/zovrek" | grep -q 'R.*PATH.*\[\$ORIGIN\]' || { echo "FAIL: no \$ORIGIN run path"; exit 1; }
"$work/root/usr/bin/zovrek" --version | grep -qx "zovrek [0-9.]*" || { echo "FAIL: the installed program does not run"; exit 1; }
drives="$(ZOVREK_SMART_CAPTURE="$source/tests/fixtures/smartctl" "$work/root/usr/bin/zovrek" metrics | grep -c '^zovrek_drive_info{')"
[ "$drives" = 9 ] || { echo "FAIL: the installed program read $drives drives, not 9"; exit 1; }
# The history goes through its module beside the installed program.
mkdir "$work/data"
env PROGRAMDATA="$work/data" ZOVREK_SMART_CAPTURE="$source/tests/fixtures/smartctl" ZOVREK_API_URL=http://127.0.0.1:9 \
  ZOVREK_DOWNLOAD_URL=http://127.0.0.1:9 "$work/root/usr/bin/zovrek" collect >/dev/null
readings="$(PROGRAMDATA="$work/data" "$work/root/usr/bin/zovrek" history --json | grep -c '"serial"')"
[ "$readings" = "$drives" ] || { echo "FAIL: the installed program's history holds $readings readings, not $drives"; exit 1; }
grep -q 'org.freedesktop.policykit.exec.allow_gui">true<' "$work/root/usr/share/polkit-1/actions/example.zovrek.Zovrek.policy"
grep -qx 'Type=oneshot' "$work/root/lib/systemd/system/zovrek-collect.service"
grep -qx 'ExecStart=/usr/bin/zovrek collect --textfile /var/lib/prometheus/node-exporter' \
  "$work/root/lib/systemd/system/zovrek-collect.service"
grep -qx 'OnCalendar=hourly' "$work/root/lib/systemd/system/zovrek-collect.timer"
grep -qx 'Persistent=true' "$work/root/lib/systemd/system/zovrek-collect.timer"
echo "package checked: $(basename "$deb")"
