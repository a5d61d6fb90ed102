#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need.
# Idempotent: does nothing when all are present; refreshes the package lists only
# when something is missing. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache lld pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libqt6svg6 libqt6sql6 qt6-httpserver-dev qt6-websockets-dev
  qcoro-qt6-dev
  nlohmann-json3-dev
  libsqlcipher-dev sqlcipher sqlite3
  libharfbuzz-dev
  qtkeychain-qt6-dev libsecret-1-0
  libqrencode-dev
  libssl-dev
  libgl-dev libxkbcommon-dev
  tzdata fonts-noto-core
  xvfb poppler-utils mupdf-tools qpdf dbus gnome-keyring
  libbenchmark-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing packages: ${missing[*]}; run this script as root or install sudo." >&2
    exit 1
  fi
  SUDO=(sudo)
fi

echo "Installing: ${missing[*]}"
# Passed through env because sudo drops the caller's environment; without it tzdata
# stops to ask for a time zone.
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
