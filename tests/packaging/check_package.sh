#!/usr/bin/env bash
# Builds the Debian package from a built tree into a temporary folder and checks it with the
# field's tools: desktop-file-validate, appstreamcli, lintian (no error, no warning),
# systemd-analyze; its contents; a report from the unpacked tree; and an install, enable,
# collect and purge in a scratch root that must leave nothing of the package behind.
#   check_package.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) only when one of the tools is not installed.
set -euo pipefail
build="$1"
source="$2"

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian systemd-analyze systemctl \
  deb-systemd-helper pdffonts; do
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

# lintian's errors and warnings fail the check; each info tag left is overridden with its
# reason in packaging/lintian-overrides.
lintian --display-info --tag-display-limit 0 "$deb" | tee "$work/lintian.log" || true
if grep -qE '^(E|W|I): ' "$work/lintian.log"; then
  echo "FAIL: lintian reports errors, warnings or unexplained info tags"
  exit 1
fi

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/zovrek /usr/lib/zovrek/zovrek /usr/lib/zovrek/libworking.so /usr/lib/zovrek/libharddrive_info.so \
  /usr/lib/zovrek/libzovrek_report_module.so /usr/lib/zovrek/libzovrek_signature_module.so \
  /usr/lib/zovrek/libzovrek_history_store_module.so /usr/lib/zovrek/libzovrek_html_module.so \
  /usr/share/applications/example.zovrek.Zovrek.desktop /usr/share/metainfo/example.zovrek.Zovrek.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/example.zovrek.Zovrek.png /usr/share/icons/hicolor/256x256/apps/example.zovrek.Zovrek.png \
  /usr/share/icons/hicolor/scalable/apps/example.zovrek.Zovrek.svg /etc/xdg/autostart/example.zovrek.Zovrek.desktop \
  /usr/share/polkit-1/actions/example.zovrek.Zovrek.policy /lib/systemd/system/zovrek-collect.service \
  /lib/systemd/system/zovrek-collect.timer /usr/share/man/man1/zovrek.1.gz /var/lib/zovrek/ /etc/default/zovrek \
  /usr/share/zovrek/assets/fonts/OpenSans-Regular.ttf /usr/share/zovrek/assets/fonts/LiberationSans-Bold.ttf \
  /usr/share/zovrek/zovrek-alerts.yml; do
  if ! grep -qxF "$path" "$work/contents"; then
    echo "FAIL: the package lacks $path"
    exit 1
  fi
done

depends="$(dpkg-deb -f "$deb" Depends)"
for package in smartmontools pkexec libqt6core6 libcairo2 libgumbo1 libqt6sql6-sqlite fonts-open-sans fonts-liberation2; do
  if ! grep -qE "(^|, )$package( |,|$)" <<<"$depends"; then
    echo "FAIL: Depends lacks $package: $depends"
    exit 1
  fi
done
grep -qE '(^|, )prometheus-node-exporter( |,|$)' <<<"$(dpkg-deb -f "$deb" Suggests)" \
  || { echo "FAIL: the node exporter is not suggested"; exit 1; }

# The program finds its own folder's libraries; the installed tree runs without the build tree.
dpkg-deb -x "$deb" "$work/root"
readelf -d "$work/root/usr/lib/zovrek/zovrek" | grep -q 'R.*PATH.*\[\$ORIGIN\]' || { echo "FAIL: no \$ORIGIN run path"; exit 1; }
"$work/root/usr/bin/zovrek" --version | grep -qx "zovrek [0-9.]*" || { echo "FAIL: the installed program does not run"; exit 1; }
# The HTML parser is Debian's shared libgumbo, needed by the HTML module alone: no file of the
# package carries a copy of it.
readelf -d "$work/root/usr/lib/zovrek/libzovrek_html_module.so" | grep -q 'NEEDED.*\[libgumbo\.so' \
  || { echo "FAIL: the HTML module does not link Debian's libgumbo"; exit 1; }
for elf in "$work/root/usr/lib/zovrek/"*; do
  if nm -D --defined-only "$elf" | grep -q ' gumbo_'; then
    echo "FAIL: $(basename "$elf") carries a copy of gumbo"
    exit 1
  fi
  if [ "$(basename "$elf")" != libzovrek_html_module.so ] && readelf -d "$elf" | grep -q 'NEEDED.*\[libgumbo'; then
    echo "FAIL: $(basename "$elf") loads libgumbo"
    exit 1
  fi
done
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
grep -qx 'EnvironmentFile=-/etc/default/zovrek' "$work/root/lib/systemd/system/zovrek-collect.service"
grep -qx 'TryExec=zovrek' "$work/root/etc/xdg/autostart/example.zovrek.Zovrek.desktop" \
  || { echo "FAIL: the autostart entry would start a removed program"; exit 1; }

# The units as systemd reads them, beside this machine's targets and slices (the unpacked tree
# has none); the service's sandbox keeps its exposure at 5 or below.
cp -n /lib/systemd/system/*.target /lib/systemd/system/*.slice "$work/root/lib/systemd/system/"
systemd-analyze verify --man=no --root="$work/root" "$work/root/lib/systemd/system/zovrek-collect.service" \
  "$work/root/lib/systemd/system/zovrek-collect.timer"
exposure="$(systemd-analyze security --offline=true --root="$work/root" zovrek-collect.service 2>&1 \
  | sed -n 's/.*Overall exposure level for zovrek-collect.service: \([0-9.]*\).*/\1/p')"
echo "exposure of zovrek-collect.service: $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 5) }' || { echo "FAIL: exposure '$exposure' is above 5"; exit 1; }

# A report of the unpacked program takes its fonts from the package's links into Debian's font
# packages, which the package depends on (this machine's, as an install would find them); the
# program never looks into the source tree. Fontconfig is given no fonts of its own, so that
# no system font can stand in: without the links the report has no Open Sans.
ln -s /usr/share/fonts "$work/root/usr/share/fonts"
printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' \
  "$work/fontconfig-cache" >"$work/fonts.conf"
report_env=(env PROGRAMDATA="$work/data" ZOVREK_SMART_CAPTURE="$source/tests/fixtures/smartctl"
  ZOVREK_API_URL=http://127.0.0.1:9 ZOVREK_DOWNLOAD_URL=http://127.0.0.1:9 FONTCONFIG_FILE="$work/fonts.conf")
"${report_env[@]}" "$work/root/usr/bin/zovrek" report smart --output "$work/report.pdf"
pdffonts "$work/report.pdf" >"$work/fonts"
grep -qE '^[A-Z]{6}\+OpenSans-Bold .* yes +yes' "$work/fonts" || { cat "$work/fonts"; echo "FAIL: the installed report lacks Open Sans"; exit 1; }
rm "$work/root/usr/share/zovrek/assets/fonts/OpenSans-Regular.ttf"
"${report_env[@]}" "$work/root/usr/bin/zovrek" report smart --output "$work/report-without.pdf"
if pdffonts "$work/report-without.pdf" | grep -q OpenSans; then
  echo "FAIL: Open Sans came from somewhere other than the package"
  exit 1
fi

# Install into a scratch root (the maintainer scripts run outside a chroot, with DPKG_ROOT set),
# enable the timer as an administrator would, collect once, then purge.
scratch="$work/scratch"
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates" "$scratch/var/lib/dpkg/triggers"
touch "$scratch/var/lib/dpkg/status"
dpkg_scratch=(dpkg --root="$scratch" --log=/dev/null --force-script-chrootless --force-depends --force-not-root
  --force-unsafe-io)
"${dpkg_scratch[@]}" --install "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
systemctl --root="$scratch" --quiet enable zovrek-collect.timer
mkdir -p "$scratch/var/lib/prometheus/node-exporter"
"${report_env[@]}" PROGRAMDATA="$work/collect" "$scratch/usr/bin/zovrek" collect \
  --textfile "$scratch/var/lib/prometheus/node-exporter" >/dev/null
cp -r "$work/collect/Zovrek/." "$scratch/var/lib/zovrek/"
for left in var/lib/zovrek/History.db var/lib/prometheus/node-exporter/zovrek.prom \
  etc/systemd/system/timers.target.wants/zovrek-collect.timer; do
  [ -e "$scratch/$left" ] || [ -L "$scratch/$left" ] || { echo "FAIL: the scratch install lacks /$left"; exit 1; }
done
"${dpkg_scratch[@]}" --purge zovrek >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
find "$scratch" -mindepth 1 -not -path "$scratch/var/lib/dpkg/*" \( -not -type d -o -name '*zovrek*' \) >"$work/left"
if [ -s "$work/left" ]; then
  echo "FAIL: the purge left behind:"
  sed "s|^$scratch||" "$work/left"
  exit 1
fi
echo "package checked: $(basename "$deb")"
