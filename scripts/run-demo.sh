#!/usr/bin/env bash
# Installs what is needed, builds, and plays the bundled demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
exec ./build/kiv ./build/demo
