#!/usr/bin/env bash
# Installs every Debian 12 package that Corvane's build, tests and program need.
# Idempotent: packages already present are left alone. Runs as root (or through sudo).
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E "$0" "$@"
fi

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
    # Libraries
    zlib1g-dev libquazip1-qt6-dev
    # Tests: TLS certificates for the loopback server, a display for the window
    openssl ca-certificates xvfb xauth
    # Fonts for the Chinese interface
    fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "setup: all packages present"
fi
