#!/usr/bin/env bash
# Runs every test: installs the Debian packages that are missing, configures,
# builds into build/ and runs ctest. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh
cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure "$@"
