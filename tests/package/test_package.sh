#!/usr/bin/env bash
# The Debian package as a new user meets it: built in the build tree, installed
# with apt into a fresh Debian 12 root, started and ended by an ordinary user,
# then removed without a trace. Needs root (debootstrap, chroot).
#
#   tests/package/test_package.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
[ "$(id -u)" -eq 0 ] || { echo "test_package: needs root for debootstrap and chroot" >&2; exit 1; }

fail() { echo "test_package: FAIL: $*" >&2; exit 1; }
step() { echo "test_package: $*"; }

cmake --build "$build" --target package >/dev/null
deb=$(ls "$build"/lodorin_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)

# As a Debian packager checks it: every error and warning fails, information may stay.
step "lintian $(basename "$deb")"
lintian_out=$(lintian -I -E --pedantic --fail-on error,warning "$deb" 2>&1) \
    || { echo "$lintian_out" >&2; fail "lintian"; }
[ -z "$lintian_out" ] || echo "$lintian_out"

# The machine's own Debian mirror, as apt is set up here.
mirror=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /\/debian\/?$/) { print $i; exit } }' \
             /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || fail "no Debian mirror in the apt sources"

root=$(mktemp -d /tmp/lodorin-package.XXXXXX)
chmod 755 "$root" # the ordinary user of the root must get in
log="$root.log"
cleanup() {
    [ -z "${KEEP_ROOT:-}" ] || { echo "test_package: the root stays in $root"; return; }
    umount "$root/proc" 2>/dev/null || true
    umount "$root/dev" 2>/dev/null || true
    rm -rf "$root" "$log"
}
trap cleanup EXIT

step "a fresh Debian 12 root"
quiet() { "$@" >>"$log" 2>&1 || { cat "$log" >&2; fail "$*"; }; }
quiet debootstrap --variant=minbase bookworm "$root" "$mirror"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

step "apt install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
quiet in_root apt-get update
quiet in_root apt-get install -y "/tmp/$(basename "$deb")"
for build_only in cmake g++ qt6-base-dev qt6-webengine-dev; do
    ! in_root dpkg -s "$build_only" >/dev/null 2>&1 || fail "$build_only came with the package"
done

step "lodorin --version"
[ "$(in_root lodorin --version)" = "lodorin $version" ] || fail "lodorin --version"

step "lodorin --help and lodorin without a desktop session"
help=$(in_root lodorin --help) || fail "lodorin --help"
grep -q '^使い方' <<<"$help" && grep -q 'lodorin collect' <<<"$help" && grep -q -- '--output' <<<"$help" \
    || fail "lodorin --help: $help"
status=0
in_root lodorin >"$root/tmp/nodisplay.out" 2>"$root/tmp/nodisplay.err" || status=$?
[ "$status" -eq 1 ] && [ ! -s "$root/tmp/nodisplay.out" ] && [ "$(wc -l <"$root/tmp/nodisplay.err")" -eq 1 ] \
    && grep -q 'lodorin collect' "$root/tmp/nodisplay.err" \
    || fail "lodorin without a display: status $status, $(cat "$root/tmp/nodisplay.err")"
for tool in lodorin-directory-site lodorin-pagecheck; do
    [ ! -e "$root/usr/bin/$tool" ] || fail "$tool is installed"
done

step "an ordinary user starts and ends it twice"
quiet in_root useradd --create-home user
as_user() {
    exec chroot --userspec=user:user "$root" env -i PATH=/usr/bin:/bin HOME=/home/user USER=user \
        XDG_RUNTIME_DIR=/tmp/runtime-user QT_QPA_PLATFORM=offscreen "$@"
}
in_root install -d -o user -g user -m 700 /tmp/runtime-user
catches_term() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
}
start_and_end() {
    # In a subshell that becomes the program, so $! is the program's own process.
    (as_user lodorin >"$root/tmp/lodorin.log" 2>&1) &
    local pid=$! waited=0
    # Up once it catches SIGTERM (bit 15 of SigCgt), which it does when its window is made.
    until catches_term "$pid" || [ $waited -ge 120 ]; do sleep 0.5; waited=$((waited + 1)); done
    sleep 1
    kill -TERM "$pid" 2>/dev/null || { cat "$root/tmp/lodorin.log" >&2; fail "lodorin ended before SIGTERM"; }
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$root/tmp/lodorin.log" >&2; fail "exit status $status after SIGTERM"; }
    ! grep -q 'エラー\|できませんでした' "$root/tmp/lodorin.log" || fail "a message: $(cat "$root/tmp/lodorin.log")"
}
step "the month's timer as systemd reads it"
quiet in_root apt-get install -y --no-install-recommends systemd man-db
units="/usr/lib/systemd/user/lodorin-collect.service /usr/lib/systemd/user/lodorin-collect.timer"
# shellcheck disable=SC2086 # the two paths
verify=$( (as_user systemd-analyze --user verify $units) 2>&1) \
    && ! grep -q 'lodorin' <<<"$verify" || fail "systemd-analyze verify: $verify"

ini="$root/home/user/.config/lodorin/bnx.ini"
start_and_end
[ -f "$ini" ] || fail "no ~/.config/lodorin/bnx.ini after the first end"
sed -i 's/^Sort=.*/Sort=3\r/' "$ini"
start_and_end
grep -q '^Sort=3' "$ini" || fail "the condition written by hand did not stay: $(cat "$ini")"
owner=$(in_root stat -c %U /home/user/.config/lodorin/bnx.ini)
[ "$owner" = user ] || fail "the conditions belong to $owner"

step "apt remove lodorin"
files=$(in_root dpkg -L lodorin)
quiet in_root apt-get remove -y lodorin
left=""
while read -r path; do
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then
        [ -d "$root$path" ] && [ ! -L "$root$path" ] && continue # folders other packages share
        left="$left $path"
    fi
done <<<"$files"
[ -z "$left" ] || fail "left behind:$left"
[ ! -e "$root/usr/lib/lodorin" ] || fail "left behind: /usr/lib/lodorin"
[ -f "$ini" ] || fail "the user's conditions went with the package"

step "passed"
