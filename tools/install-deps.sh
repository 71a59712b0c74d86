#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Quiet and
# quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev lld
  zlib1g-dev libicu-dev nlohmann-json3-dev libbrotli-dev
  libgtk-4-dev libwebkitgtk-6.0-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick libreoffice-calc-nogui gnumeric poppler-utils
  python3 python3-openpyxl python3-xlsxwriter
  zip unzip b3sum
  chromium
)

missing=()
# Node.js and npm drive the page's build and tests; a machine that has them
# from elsewhere keeps its own.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
