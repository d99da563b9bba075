#!/usr/bin/env bash
# Configures and builds into the given folder (default: build) with any extra
# CMake options after it. Uses every core and ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
