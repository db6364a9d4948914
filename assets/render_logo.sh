#!/usr/bin/env bash
# Renders assets/Zovrek Logo pin.jpg, images/Zovrek Logo pin.png (and its 90 px copy) and images/app_icon.ico
# from assets/zovrek_logo.svg with Qt Svg. The outputs are committed; run this after
# changing the SVG.   assets/render_logo.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target zovrek_render_logo
QT_QPA_PLATFORM=offscreen "$build/bin/zovrek_render_logo" "$root/assets/zovrek_logo.svg" "$root"
