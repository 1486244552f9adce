#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Corvane and runs the whole test suite:
# the format check, every Qt Test under CTest, then the suite again in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvane-ccache}"
jobs="$(nproc)"

echo "== format check"
bash scripts/check-format.sh

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON
cmake --build build --parallel "$jobs"

echo "== tests"
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 600)

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_WERROR=ON \
    -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize --parallel "$jobs"
(cd build-sanitize && ctest --output-on-failure --parallel "$jobs" --timeout 900)
