#!/usr/bin/env bash
# Builds Lodorin and starts it against the local imitation directory site,
# so a complete run needs no internet. The site stops when Lodorin ends.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Lodorin is a desktop program and this session has no display: run it on a virtual one with 'xvfb-run -a tools/demo.sh'." >&2
    exit 1
fi

tools/install-packages.sh

cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target lodorin lodorin-directory-site

bin=build/bin
coproc SITE { exec "$bin/lodorin-directory-site" "$@" 2>/dev/null; }
site_pid=$SITE_PID
trap 'kill "$site_pid" 2>/dev/null || true' EXIT
read -r origin <&"${SITE[0]}"
echo "imitation site: $origin"

# Point the program at the site: key Origin of section Site in db/bnx.ini.
ini="$bin/db/bnx.ini"
touch "$ini"
awk -v origin="$origin" '
    BEGIN { done = 0 }
    /^\[/ { if (in_site && !done) { print "Origin=" origin "\r"; done = 1 }
            in_site = (tolower($0) ~ /^\[site\]/) }
    in_site && tolower($0) ~ /^origin[ \t]*=/ { if (!done) { print "Origin=" origin "\r"; done = 1 } next }
    { print }
    END { if (!done) { if (!in_site) print "[Site]\r"; print "Origin=" origin "\r" } }
' "$ini" > "$ini.new" && mv "$ini.new" "$ini"

# Chromium refuses to start as root unless its sandbox is off.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
"$bin/lodorin"
