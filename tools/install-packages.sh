#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lodorin need.
set -euo pipefail
packages=$(grep -v '^#' "$(dirname "$0")/debian-packages.txt")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
# shellcheck disable=SC2086
$sudo apt-get install -y --no-install-recommends $packages
