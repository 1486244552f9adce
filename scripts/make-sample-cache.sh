#!/usr/bin/env bash
# Turns saved EasyEDA components answers into a component cache that Corvane reads, offline:
# every C*.json of ANSWERS_DIR (with C*.obj beside it where there is one, the part's OBJ model)
# is stored through the program's own cache code.
#
#   bash scripts/make-sample-cache.sh ANSWERS_DIR CACHE_DIR
#
# CACHE_DIR must be missing, empty or a Corvane cache. The tool comes from ./build (built here
# when missing), or from CORVANE_SAMPLE_CACHE_TOOL when that names one.
set -euo pipefail

if [ "$#" -ne 2 ]; then
    echo "usage: $0 ANSWERS_DIR CACHE_DIR" >&2
    exit 2
fi
answers="$1"
cache="$2"
if [ ! -d "$answers" ]; then
    echo "make-sample-cache: no such folder: $answers" >&2
    exit 1
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${CORVANE_SAMPLE_CACHE_TOOL:-}"
if [ -z "$tool" ]; then
    tool="$root/build/src/corvane-sample-cache"
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvane-ccache}"
    if [ ! -f "$root/build/build.ninja" ]; then
        cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$root/build" --target corvane-sample-cache >/dev/null
fi

exec "$tool" "$answers" "$cache"
