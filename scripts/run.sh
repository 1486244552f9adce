#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Corvane and runs it.
#
#   bash scripts/run.sh
#       Converts the sample parts (samples/parts.txt) offline, from a copy of the sample cache,
#       into a KiCad library in sample-output/ of the project (git-ignored), and says where.
#   bash scripts/run.sh convert component -c C2040 -o ./libs
#   bash scripts/run.sh convert bom -i my_bom.xlsx -o ./libs
#   bash scripts/run.sh --help
#       Runs the program with these arguments (conversions of your own parts go online).
#   bash scripts/run.sh --window
#       Opens the program's window (the program itself started without arguments).
#
# CORVANE_EXECUTABLE names an already built `corvane` (no set-up, no build);
# CORVANE_SAMPLE_OUTPUT replaces the sample's output folder.
set -euo pipefail
# Paths in the arguments stay relative to the folder the script was started from.
root="$(cd "$(dirname "$0")/.." && pwd)"

corvane="${CORVANE_EXECUTABLE:-}"
if [ -z "$corvane" ]; then
    bash "$root/scripts/setup-debian.sh"
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvane-ccache}"
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$root/build" --parallel "$(nproc)" --target corvane
    corvane="$root/build/src/corvane"
fi

if [ "${1:-}" = "--window" ]; then
    exec "$corvane"
fi
if [ "$#" -gt 0 ]; then
    exec "$corvane" "$@"
fi

# The sample: the cache writes into its folder, so the program gets a throwaway copy.
output="${CORVANE_SAMPLE_OUTPUT:-$root/sample-output}"
cache="$(mktemp -d "${TMPDIR:-/tmp}/corvane-sample-cache.XXXXXX")"
trap 'rm -rf "$cache"' EXIT
cp -R "$root/samples/cache/." "$cache"/

cd "$root"
"$corvane" convert batch -i samples/parts.txt -o "$output" --cache-dir "$cache"

echo
echo "KiCad library written to: $output"
echo "  symbols:    $output/Corvane.kicad_sym"
echo "  footprints: $output/Corvane.pretty"
