#!/usr/bin/env bash
# Installs the Debian packages that are missing and builds the tree.
#   scripts/setup.sh [--program] [BUILD_DIR [extra cmake arguments...]]
# --program: only what the program needs to build and run (./run.sh); without it, also what
# the tests, the benchmarks and the package checks need (./test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

program_only=0
if [ "${1:-}" = "--program" ]; then
  program_only=1
  shift
fi

program_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qcoro-qt6-dev qt6-pdf-dev libqt6sql6-sqlite
  nlohmann-json3-dev libgumbo-dev libssl-dev libcairo2-dev libpango1.0-dev fonts-open-sans fonts-liberation2 libxcb1-dev
  # e-mail and webhook notifications (SMTP, SMTPS, HTTPS)
  libcurl4-openssl-dev
  smartmontools util-linux
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev poppler-utils
  # the format check, and clang with libFuzzer for the fuzz targets CI runs
  clang-format clang-14 libclang-rt-14-dev
  # the real window under a virtual display
  xvfb xauth
  # the notification tests' local SMTP server (run by /usr/bin/python3) and test certificates
  python3-aiosmtpd openssl
  # the field's own checks of the metrics and the Debian package
  prometheus prometheus-node-exporter desktop-file-utils appstream lintian dpkg-dev
)

packages=("${program_packages[@]}")
if ((!program_only)); then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build_dir="${1:-build}"
shift || true
# A compiler cache, where one is installed, makes a second tree or a fresh clone cheap to build.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The program alone leaves the tests and benchmarks out; a full set-up puts them back in the
# same tree without building anything twice.
parts=(-DZOVREK_BUILD_TESTS=ON -DZOVREK_BUILD_BENCH=ON)
if ((program_only)); then parts=(-DZOVREK_BUILD_TESTS=OFF -DZOVREK_BUILD_BENCH=OFF); fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${parts[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
