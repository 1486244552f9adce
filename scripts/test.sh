#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Corvane and runs the whole test suite:
# the format check, every Qt Test under CTest, then the suite again in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer, and the cache and
# component service tests (the threaded part of the program) in a build with
# ThreadSanitizer.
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
    -DCORVANE_SANITIZE=ON -DCORVANE_SHARED_LIBRARY=ON -DCORVANE_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize --parallel "$jobs"
(cd build-sanitize && ctest --output-on-failure --parallel "$jobs" --timeout 900)

echo "== cache and component service tests, the parts read ahead and the writers' checks, under ThreadSanitizer"
# Only the service test programs are built: the pass stays short on a small machine. Qt is not
# built with the sanitizer, so reports with a frame in a Qt library are suppressed by
# scripts/tsan.supp; a report in our own code fails the pass. The loopback test server starts
# openssl from a threaded process, which the sanitizer must let through (die_after_fork=0).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_WERROR=ON \
    -DCORVANE_BUILD_BENCHMARKS=OFF -DCORVANE_SHARED_LIBRARY=ON \
    "-DCMAKE_CXX_FLAGS=-fsanitize=thread -O1 -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
mapfile -t tsan_targets < <(cd build-tsan && ninja -t targets all |
    sed -n 's/^\(services_\(cache\|component\)_[A-Za-z0-9_]*\|services_export_PartReadAhead\|export_core_PartCheck\): phony$/\1/p' |
    grep -v '_autogen' | sort -u)
cmake --build build-tsan --parallel "$jobs" --target "${tsan_targets[@]}"
(cd build-tsan &&
    TSAN_OPTIONS="suppressions=$PWD/../scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1 die_after_fork=0" \
    ctest --output-on-failure --parallel "$jobs" --timeout 900 \
        -R '^services_(cache|component)_|^services_export_PartReadAhead$|^export_core_PartCheck$')
