#!/usr/bin/env bash
# check_package.sh BUILD_DIR SOURCE_DIR: the Debian packages built by cpack,
# housectl and the MQTT bridge's housectl-mqtt, hold every part, each
# depends on the libraries of its own files (housectl not on the bridge's),
# lintian finds no error in them, the configure step makes the housectl
# user with the device groups, and every manual page formats without a
# warning.
set -euo pipefail
build=$1 source=$2
for tool in cpack dpkg-deb dpkg-architecture lintian man; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool not found (apt-get install dpkg-dev lintian man-db)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/housectl_*.deb)
bridge=$(ls "$work"/housectl-mqtt_*.deb)

# has PACKAGE FILE...: every FILE is in PACKAGE.
has() {
    local package=$1; shift
    dpkg-deb -c "$package" | awk '{print $6}' >"$work/contents"
    for file in "$@"; do
        grep -qx "$file" "$work/contents" || {
            echo "not in $(basename "$package"): $file"; cat "$work/contents"; exit 1; }
    done
}
has "$deb" ./usr/bin/housectl ./usr/bin/housesim ./usr/bin/PAGEVIEW ./usr/bin/bitscan ./usr/bin/housereport \
    ./usr/libexec/housectl/list ./usr/lib/systemd/system/housectl.service \
    ./usr/share/man/man8/housectl.8.gz ./usr/share/man/man1/housesim.1.gz \
    ./usr/share/man/man1/PAGEVIEW.1.gz ./usr/share/man/man8/bitscan.8.gz \
    ./usr/share/man/man1/housereport.1.gz \
    ./usr/share/doc/housectl/copyright ./usr/share/doc/housectl/changelog.gz \
    ./usr/share/doc/housectl/examples/door-opened.scn
if grep -q 'housectl-mqtt\.so' "$work/contents"; then echo "the bridge's module is in the housectl package"; exit 1; fi
# The module where housectl looks for it: in the multiarch directory beside
# /usr/bin's; and the units of its forwarder.
has "$bridge" "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/housectl/housectl-mqtt.so" \
    ./usr/lib/systemd/system/housectl-mqtt-proxy@.socket ./usr/lib/systemd/system/housectl-mqtt-proxy@.service \
    ./usr/share/doc/housectl-mqtt/copyright ./usr/share/doc/housectl-mqtt/changelog.gz
dpkg-deb -x "$deb" "$work/root"
grep -qx "ExecStart=/usr/bin/housectl" "$work/root/usr/lib/systemd/system/housectl.service" || {
    echo "the packaged service does not start /usr/bin/housectl"; exit 1; }

# depends PACKAGE FIELD PATTERN...: each PATTERN is in PACKAGE's FIELD
# ("!PATTERN": is not).
depends() {
    local package=$1 field=$2 value; shift 2
    value=$(dpkg-deb -f "$package" "$field")
    for pattern in "$@"; do
        if [ "${pattern#!}" != "$pattern" ]; then
            ! grep -qE "${pattern#!}" <<<"$value" || {
                echo "$(basename "$package") $field: $value (has ${pattern#!})"; exit 1; }
        else
            grep -qE "$pattern" <<<"$value" || { echo "$(basename "$package") $field: $value (no $pattern)"; exit 1; }
        fi
    done
}
# sd_notify's library, loaded under the service manager; none of the
# bridge's libraries, which the bridge's package brings with it.
depends "$deb" Depends adduser libsystemd0 '!libmosquitto' '!libssl' '!housectl-mqtt'
depends "$deb" Suggests '^housectl-mqtt$'
version=$(dpkg-deb -f "$deb" Version)
depends "$bridge" Depends "housectl \\(= $version\\)" libmosquitto1 libssl3

lintian --fail-on error --display-level '>=warning' "$deb" "$bridge" >"$work/lintian.txt" 2>&1 || {
    cat "$work/lintian.txt"; echo "lintian found errors"; exit 1; }
# Built with the hardening flags: no hardening tag at any level.
lintian --display-level '>=pedantic' "$deb" "$bridge" >"$work/lintian-all.txt" 2>&1 || true
if grep -q 'hardening-' "$work/lintian-all.txt"; then
    grep 'hardening-' "$work/lintian-all.txt"; echo "lintian found programs built without hardening"; exit 1
fi

# The configure step, with the commands it calls recorded instead of run.
dpkg-deb -e "$deb" "$work/control"
mkdir "$work/bin"
for cmd in adduser chown chmod mkdir systemctl; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$cmd" "$work/calls" >"$work/bin/$cmd"
    chmod +x "$work/bin/$cmd"
done
printf '#!/bin/sh\n[ "$1" = group ]\n' >"$work/bin/getent"   # no user yet; every group exists
chmod +x "$work/bin/getent"
PATH=$work/bin:/usr/bin:/bin sh -e "$work/control/postinst" configure
for call in "adduser --quiet --system --group --home /var/lib/housectl housectl" \
            "adduser --quiet housectl dialout" "adduser --quiet housectl lp" "adduser --quiet housectl input" \
            "chown housectl:housectl /var/lib/housectl" "chmod 0750 /var/lib/housectl"; do
    grep -qx "$call" "$work/calls" || { echo "postinst did not run: $call"; cat "$work/calls"; exit 1; }
done
sh -n "$work/control/postrm"

for page in "$source"/docs/man/*.[18]; do
    complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$complaints" ] || { echo "$page:"; echo "$complaints"; exit 1; }
done
echo "packages checked: $(basename "$deb") and $(basename "$bridge"), lintian clean of errors"
