#!/usr/bin/env bash
# Installs every Debian 12 package that Corvane's build, tests and program need.
# Idempotent: packages already present are left alone. Installing needs root: another account
# runs the script again through sudo, and needs neither root nor sudo when everything is
# present already.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

packages=(
    # Toolchain
    build-essential cmake ninja-build ccache pkg-config git clang-format
    # Qt 6 and its tools
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-tools-dev qt6-tools-dev-tools
    qt6-l10n-tools qt6-5compat-dev libgl-dev
    # QML modules of the interface
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qtquick-shapes
    qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtquick-templates
    qml6-module-qt5compat-graphicaleffects
    # The folder and file choosers of QtQuick.Dialogs where the platform offers no native one
    # (without it the browse buttons open nothing)
    qml6-module-qt-labs-folderlistmodel
    # Qt's own texts (the buttons and labels of those choosers, system messages) in the
    # interface's languages
    qt6-translations-l10n
    # Tests of the QML documents (QtQuickTest's TestCase and SignalSpy)
    qml6-module-qttest
    # The SVG image plugin (without it every icon shows its text symbol) and the other image
    # formats the preview images arrive in
    libqt6svg6 qt6-image-formats-plugins
    # Libraries
    zlib1g-dev libquazip1-qt6-dev
    # Tests: TLS certificates for the loopback server, a display for the window
    openssl ca-certificates xvfb xauth
    # Tests: a test program that crashes prints the stack of every thread (Qt's test library
    # runs gdb from its crash handler when it finds one)
    gdb
    # Tests: readers of compound documents (.PcbLib, .SchLib) and SVG to PNG for looking
    python3 python3-olefile libgsf-bin librsvg2-bin
    # Tests: xmllint checks that the XML libraries (Eagle, OrCAD Capture) are well-formed
    libxml2-utils
    # Tests: the shells whose completion scripts the program prints, and real spreadsheet
    # writers (read by /usr/bin/python3) for the BOM workbooks of the console tests
    zsh fish bash-completion python3-openpyxl python3-xlsxwriter
    # Fonts for the Chinese interface, the emoji symbols of the icons (📁 📄 🗑) and a Latin
    # face with fixed metrics for the screenshots
    fonts-wqy-microhei fonts-noto-color-emoji fonts-liberation
    # Horizon EDA's own Python module indexes and registers the pools we write (and checks
    # them in the tests); it loads only in /usr/bin/python3 and needs cairo's binding
    horizon-eda python3-cairo
    # Readers of the ASCII library exporters: unzip and Python's zipfile test the stored ZIP
    # archives; pcb-rnd's PADS reader loads every decal we write (tests/support/pads-read);
    # zip packs an archive anew, as a user's tool saves one again
    unzip zip python3 pcb-rnd pcb-rnd-io-alien
    # Tests: an exFAT file system of the test's own (mkfs.exfat, and the FUSE driver that mounts
    # it where the kernel has none): a file system whose change times anyone can set
    exfatprogs exfat-fuse
    # Tests: an ext4 file system of the test's own (mkfs.ext4) where the temporary folder is on
    # another, for the bounds of a replaced library on ext4
    e2fsprogs
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

kicad_major() {
    if ! command -v kicad-cli >/dev/null 2>&1; then
        echo 0
        return
    fi
    local version
    version="$(kicad-cli --version 2>/dev/null | head -n 1 || true)"
    version="${version%%.*}"
    case "$version" in
        '' | *[!0-9]*) echo 0 ;;
        *) echo "$version" ;;
    esac
}

# What is missing is installed as root. Another account is taken to sudo where it has it, and
# is told what to do where it has not.
if [ "$(id -u)" -ne 0 ] && { [ "${#missing[@]}" -gt 0 ] || [ "$(kicad_major)" -lt 9 ]; }; then
    wanted="${missing[*]}"
    if [ "$(kicad_major)" -lt 9 ]; then
        wanted="${wanted:+$wanted }kicad (9 or newer, from bookworm-backports)"
    fi
    if command -v sudo >/dev/null 2>&1; then
        echo "setup: installing as root through sudo: ${wanted}"
        exec sudo -E bash "$0" "$@"
    fi
    echo "setup: missing: ${wanted}" >&2
    echo "setup: installing them needs root, and this account has no sudo: run" >&2
    echo "setup:     su -c 'bash $(realpath "$0")'" >&2
    echo "setup: as root once (or install sudo), then run the tests again as this account." >&2
    exit 1
fi

if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "setup: all packages present"
fi

# KiCad 9 checks the libraries the exporters write (its kicad-cli loads them in the tests).
# Debian 12 ships KiCad 6, so KiCad comes from bookworm-backports, added from the mirror the
# machine's own Debian source already uses (no host name is kept here).
debian_mirror() {
    local uri=""
    local sources=/etc/apt/sources.list.d/debian.sources
    if [ -r "$sources" ]; then
        # The URIs of the first stanza that carries the release's own suite (not security).
        uri="$(awk -v codename="$1" '
            BEGIN { RS = ""; FS = "\n" }
            {
                uris = ""; main = 0
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uris = u[1] }
                    if ($i ~ /^Suites:/) {
                        n = split($i, s, /[ \t]+/)
                        for (j = 2; j <= n; j++) if (s[j] == codename) main = 1
                    }
                }
                if (main && uris != "") { print uris; exit }
            }' "$sources")"
    fi
    if [ -z "$uri" ] && [ -r /etc/apt/sources.list ]; then
        uri="$(awk -v codename="$1" '
            $1 == "deb" {
                i = 2
                if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                if ($(i + 1) == codename) { print $i; exit }
            }' /etc/apt/sources.list)"
    fi
    echo "$uri"
}

if [ "$(kicad_major)" -lt 9 ]; then
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
    backports=/etc/apt/sources.list.d/corvane-backports.sources
    if [ ! -f "$backports" ]; then
        mirror="$(debian_mirror "$codename")"
        if [ -z "$mirror" ]; then
            echo "setup: no Debian source found in the apt configuration; cannot add ${codename}-backports" >&2
            exit 1
        fi
        echo "setup: adding ${codename}-backports from ${mirror}"
        cat >"$backports" <<SOURCES
Types: deb
URIs: ${mirror}
Suites: ${codename}-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    fi
    echo "setup: installing KiCad from ${codename}-backports"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends -t "${codename}-backports" kicad
    if [ "$(kicad_major)" -lt 9 ]; then
        echo "setup: kicad-cli 9 or newer is still missing after the install" >&2
        exit 1
    fi
else
    echo "setup: KiCad $(kicad-cli --version 2>/dev/null | head -n 1) present"
fi
