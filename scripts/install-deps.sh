#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing TavloPOS
# need. Idempotent: does nothing when all of them are present.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git ccache lld
    qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-multimedia-dev qt6-qpa-plugins libqt6svg6
    qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
    qml6-module-qtqml-models qml6-module-qtquick-dialogs
    qml6-module-qttest qml6-module-qt-labs-lottieqt qml6-module-qtmultimedia gstreamer1.0-plugins-base
    qcoro-qt6-dev nlohmann-json3-dev libxlsxwriter-dev libsimdjson-dev qtkeychain-qt6-dev libsecret-1-0 libzxing-dev libqrencode-dev
    libcpp-httplib-dev libssl-dev libsodium-dev libsqlite3-dev libpq-dev postgresql libgtest-dev
    libhowardhinnant-date-dev tzdata
    fontconfig fonts-dejavu-core fonts-noto-core fonts-open-sans
    xvfb xauth imagemagick poppler-utils dbus-daemon dbus-x11 gnome-keyring libsecret-tools python3-openpyxl
    file librsvg2-bin lintian desktop-file-utils appstream systemd sqlite3 adduser
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}"
