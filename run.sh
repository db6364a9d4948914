#!/usr/bin/env bash
# Installs what the program needs, builds it, and starts Zovrek.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --program build
exec build/bin/zovrek "$@"
