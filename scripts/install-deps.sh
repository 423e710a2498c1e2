#!/usr/bin/env bash
# Installs what building and testing labeldesk needs on Debian, where it is missing.
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev libcups2-dev libvterm-dev libgtest-dev
          cups-daemon cups-client)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
