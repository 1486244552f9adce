#!/usr/bin/env bash
# Runs the test programs whose result depends on the account that runs them (CTest label
# "account", see tests/CMakeLists.txt) as an account that is not root, as a contributor runs
# them: small file systems in a user namespace of the program's own, permission refusals that
# bind, no other account to switch to. Run as root (scripts/test.sh does, when it runs as root);
# the account is made for the run and removed after it.
#
# Usage: bash scripts/test-as-account.sh <build folder, relative to the checkout> [ctest options...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "test-as-account: run as root; as another account, run ctest yourself" >&2
    exit 2
fi
if [ $# -lt 1 ] || [ ! -f "$1/CTestTestfile.cmake" ]; then
    echo "usage: bash scripts/test-as-account.sh <build folder> [ctest options...]" >&2
    exit 2
fi
checkout="$PWD"
build="$(realpath "$1")"
shift
case "$build/" in
    "$checkout"/*) ;;
    *)
        echo "test-as-account: the build folder must lie in the checkout ($checkout)" >&2
        exit 2
        ;;
esac

# The account is this script's own, known by its comment (one a killed run left is used again and
# removed); an account of that name that is someone's is left alone.
account="corvane-tests"
comment="Corvane tests (scripts/test-as-account.sh)"
work=""
cleanup() {
    if [ -n "$work" ]; then rm -rf "$work"; fi
    if [ "$(getent passwd "$account" | cut -d: -f5)" = "$comment" ]; then
        userdel --remove "$account" 2>/dev/null ||
            echo "test-as-account: the account $account could not be removed" >&2
    fi
}
trap cleanup EXIT
if ! id -u "$account" >/dev/null 2>&1; then
    useradd --create-home --shell /bin/bash --comment "$comment" "$account"
elif [ "$(getent passwd "$account" | cut -d: -f5)" != "$comment" ]; then
    echo "test-as-account: an account $account exists that this script did not make" >&2
    trap - EXIT
    exit 2
fi

# The account's own folder: CTest's records (a CTestTestfile that includes the build's tests)
# and its temporary files, which go with it.
work="$(mktemp -d /tmp/corvane-tests-XXXXXX)"
mkdir -p "$work/tmp" "$work/Testing/Temporary"
printf 'subdirs("%s")\n' "$build" >"$work/CTestTestfile.cmake"
# What each program took in the build's own runs: CTest starts the longest first.
if [ -f "$build/Testing/Temporary/CTestCostData.txt" ]; then
    cp "$build/Testing/Temporary/CTestCostData.txt" "$work/Testing/Temporary/"
fi
chown -R "$account:" "$work"
chmod 0755 "$work"

# The account reaches the checkout only where every folder above it lets others search it. A
# checkout in root's home (mode 700), say, is shown to the account at the same path in a mount
# namespace of the run's own: over the highest folder it cannot search lies a tmpfs that holds
# only the way to the checkout, and the checkout, mounted there again. The programs find their
# sources and each other at the paths they were built with.
closed=""
folder="$checkout"
while :; do
    mode="$(stat -c %A "$folder")"
    case "${mode:9:1}" in
        x | t) ;;
        *) closed="$folder" ;;
    esac
    [ "$folder" = / ] && break
    folder="$(dirname "$folder")"
done

# Where the kernel refuses the account a user namespace (always inside a chroot, whose root is
# not the root of its mount namespace; or by a sysctl), the tests that need one skip, each
# saying why, as they do for a contributor there: under CI they would fail instead, so this pass
# says it once and lets them skip.
ci="${CI:-}"
if ! refusal="$(setpriv --reuid="$account" --regid="$account" --init-groups --reset-env \
    unshare --user --mount true 2>&1)"; then
    echo "test-as-account: the kernel refuses $account a user namespace here (${refusal:-no reason given}); the tests that need one skip in this pass"
    ci=""
fi

tests=(setpriv --reuid="$account" --regid="$account" --init-groups --reset-env
    env TMPDIR="$work/tmp" CI="$ci" CORVANE_TEST_ACCOUNT_PASS=1 ctest --output-on-failure -L '^account$' "$@")
echo "test-as-account: as $account ($(id -u "$account")), the programs of label \"account\"$([ -n "$closed" ] && echo ", the checkout shown past $closed")"
if [ -z "$closed" ]; then
    (cd "$work" && "${tests[@]}")
else
    # Each entry of the checkout is mounted on its own: the checkout's folder itself may be the
    # one others cannot search.
    unshare --mount --propagation private -- bash -euo pipefail -c '
        checkout="$1" closed="$2" work="$3"
        shift 3
        kept="$work/checkout"
        mkdir "$kept"
        mount --bind "$checkout" "$kept"
        mount -t tmpfs -o mode=0755,size=1m corvane-view "$closed"
        mkdir -p "$checkout"
        chmod 0755 "$checkout"
        for entry in "$kept"/* "$kept"/.[!.]*; do
            [ -e "$entry" ] || continue
            name="${entry##*/}"
            if [ -d "$entry" ]; then mkdir "$checkout/$name"; else touch "$checkout/$name"; fi
            mount --bind "$entry" "$checkout/$name"
        done
        cd "$work"
        exec "$@"
    ' test-as-account "$checkout" "$closed" "$work" "${tests[@]}"
fi
