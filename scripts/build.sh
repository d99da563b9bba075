#!/usr/bin/env bash
# Configures and builds into the given folder (default: build) with any extra
# CMake options after it. Uses every core (or KIV_JOBS of them) and ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
# Let clones in other folders (CI, worktrees) share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "${KIV_JOBS:-$(nproc)}"
