#!/usr/bin/env bash
# Builds Lodorin and starts it against the local imitation directory site,
# so a complete run needs no internet. The site stops when Lodorin ends.
# Without a desktop session it runs a short "lodorin collect" instead.
set -euo pipefail
cd "$(dirname "$0")/.."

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
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$bin/lodorin"
    exit
fi

echo "no desktop session: collecting the 沖縄特別会員 of 沖縄県 from the command line instead"
mkdir -p build/demo
output="$PWD/build/demo/沖縄県_弁護士リスト.csv"
status=0
# --force: each demonstration writes the file afresh.
"$bin/lodorin" collect --lawyers --class 沖縄特別会員 --area 沖縄県 --output "$output" --force || status=$?
echo "the file: $output"
exit "$status"
