#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Corvane and runs it with the given arguments
# (none: the window).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvane-ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target corvane

exec ./build/src/corvane "$@"
