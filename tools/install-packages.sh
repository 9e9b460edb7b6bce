#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lodorin need,
# those of tools/debian-packages.txt that are missing (with sudo unless root).
set -euo pipefail
missing=$(grep -v '^#' "$(dirname "$0")/debian-packages.txt" | while read -r p; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || echo "$p"
done)
[ -n "$missing" ] || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
# shellcheck disable=SC2086
$sudo apt-get install -y --no-install-recommends $missing
