#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Corvane and runs the test suite in three passes: the format
# check and every Qt Test under CTest (release pass; run as root, it runs the programs whose
# result depends on the account once more as an account that is not root); the programs of the
# parsers, writers, cache and services again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; and the threaded part of the program (cache and component
# services) in a build with ThreadSanitizer. Which program runs in which pass is decided in
# tests/CMakeLists.txt (labels "account", "sanitize" and "thread"); the README lists what each
# pass covers and what the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvane-ccache}"
# The cache takes a compile's includes from the compiler's own dependency file rather than
# running the preprocessor first: with an empty cache that would add a tenth to every compile.
export CCACHE_DEPEND=1
jobs="$(nproc)"
# gold links a test program about three times as fast as the default linker, and CI links some
# two hundred of them.
gold="-fuse-ld=gold"

# Each step's heading, with the seconds the previous one took (the log shows where time goes);
# the run ends with every step's time in one list, whether it passed or not.
step_start=0
step_times=()
end_step() {
    local took=$((SECONDS - step_start))
    step_times+=("$(printf '%6d s  %s' "$took" "${step_name:-setup}")")
    echo "   (${step_name:-setup} took $took s)"
}
step() {
    end_step
    step_name="$1"
    step_start=$SECONDS
    echo "== $1"
}

# A sanitizer build runs beside the tests of the pass before it, at a lower priority: those
# tests spend much of their time waiting for child processes, readers and the loopback server,
# and the build takes the cores they leave idle. Its output follows the tests'.
build_pid=""
start_build() { # build folder, target
    build_log="$1/background-build.log"
    set -m # in a process group of its own, which the exit trap stops whole
    (
        started=$SECONDS
        status=0
        nice -n 15 cmake --build "$1" --parallel "$jobs" --target "$2" || status=$?
        echo "   (build of $2 took $((SECONDS - started)) s)"
        exit $status
    ) >"$build_log" 2>&1 &
    build_pid=$!
    set +m
}
finish_build() {
    local status=0
    wait "$build_pid" || status=$?
    build_pid=""
    cat "$build_log"
    return $status
}
end_run() {
    local status=$?
    if [ -n "$build_pid" ]; then kill -- "-$build_pid" 2>/dev/null || true; fi
    end_step
    echo "== step times ($([ "$status" -eq 0 ] && echo passed || echo "failed, exit $status"))"
    printf '%s\n' "${step_times[@]}"
    printf '%6d s  whole run\n' "$SECONDS"
}
trap end_run EXIT

step "format check"
bash scripts/check-format.sh

# The test programs are built in the release pass. The AddressSanitizer pass builds only the
# library, instrumented, and runs the release build's test programs (and, through them, its
# program) on it; the ThreadSanitizer pass builds the few programs it runs. Each pass runs the
# programs of its label (tests/CMakeLists.txt). No pass builds the benchmarks: nothing runs them.
step "build"
# The library is shared, so that the AddressSanitizer pass can put its own in its place, and so
# that each test program links it rather than a copy of all of it. Every pass compiles the
# library in batches of sources (a clean build is what CI makes), and keeps line tables only
# (-g1): what a backtrace or a sanitizer's report needs, at a fraction of full debug information.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCORVANE_WERROR=ON \
    -DCORVANE_SHARED_LIBRARY=ON -DCORVANE_BUILD_BENCHMARKS=OFF -DCORVANE_UNITY_BUILD=ON \
    "-DCMAKE_EXE_LINKER_FLAGS=$gold" "-DCMAKE_SHARED_LINKER_FLAGS=$gold" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$gold"
cmake --build build --parallel "$jobs"

# AddressSanitizer and UndefinedBehaviorSanitizer: a Debug build keeps the assertions; -O1 is the
# optimisation the sanitizers are meant to run at: it runs the instrumented library about twice
# as fast as -O0.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
    -DCORVANE_WERROR=ON -DCORVANE_SANITIZE=ON -DCORVANE_SHARED_LIBRARY=ON \
    -DCORVANE_BUILD_BENCHMARKS=OFF -DCORVANE_UNITY_BUILD=ON \
    "-DCMAKE_EXE_LINKER_FLAGS=$gold" "-DCMAKE_SHARED_LINKER_FLAGS=$gold" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$gold" \
    "-DCORVANE_TEST_PROGRAMS_FROM=$PWD/build" \
    "-DCORVANE_TEST_PRELOAD=$(c++ -print-file-name=libasan.so)"

# ThreadSanitizer: Qt is not built with the sanitizer, so reports with a frame in a Qt library
# are suppressed by scripts/tsan.supp; a report in our own code fails the pass. The loopback
# test server starts openssl from a threaded process, which the sanitizer must let through
# (die_after_fork=0). This pass builds its own test programs, instrumented: the hand-overs in
# code the sanitizer does not see (a test's own QtConcurrent calls, say) would be reported as
# races. They are few. GCC's flow analysis of the instrumented code takes an
# std::optional<QString> copied whole for maybe uninitialised, a false alarm; the release pass
# keeps that warning.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DCORVANE_WERROR=ON -DCORVANE_BUILD_BENCHMARKS=OFF -DCORVANE_SHARED_LIBRARY=ON \
    -DCORVANE_UNITY_BUILD=ON \
    "-DCMAKE_CXX_FLAGS=-fsanitize=thread -O1 -fno-omit-frame-pointer -Wno-maybe-uninitialized" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread $gold" \
    "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread $gold" "-DCMAKE_MODULE_LINKER_FLAGS=$gold"

step "tests: every test program (beside them: the AddressSanitizer build)"
start_build build-sanitize tests_sanitize
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 600)
# Run as root (CI), the programs whose result depends on the account run once more as an
# account that is not root, as a contributor runs them (scripts/test-as-account.sh).
if [ "$(id -u)" -eq 0 ]; then
    step "tests of label \"account\" as an account that is not root (beside them: the AddressSanitizer build)"
    bash scripts/test-as-account.sh build --parallel "$jobs" --timeout 600
fi
finish_build

step "tests under AddressSanitizer and UndefinedBehaviorSanitizer (beside them: the ThreadSanitizer build)"
start_build build-tsan tests_thread
(cd build-sanitize && ctest --output-on-failure --parallel "$jobs" --timeout 900 -L '^sanitize$')
finish_build

step "cache and component service tests, the parts read ahead and the writers' checks, under ThreadSanitizer"
(cd build-tsan &&
    TSAN_OPTIONS="suppressions=$PWD/../scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1 die_after_fork=0" \
    ctest --output-on-failure --parallel "$jobs" --timeout 900 -L '^thread$')
