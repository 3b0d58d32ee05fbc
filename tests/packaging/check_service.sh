#!/usr/bin/env bash
# check_service.sh BUILD_DIR SOURCE_DIR: the service as installed passes
# systemd-analyze verify (its manual page included) and stays within the
# exposure figure documented in the README, alone and with the README's MQTT
# drop-in.
set -euo pipefail
build=$1 source=$2
if ! command -v systemd-analyze >/dev/null; then
    echo "skipped: systemd-analyze not found (apt-get install systemd)"
    exit 77
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" >/dev/null
unit=$stage/usr/lib/systemd/system/housectl.service

# verify also runs "man housectl(8)" for the unit's Documentation=.
out=$(MANPATH=$stage/usr/share/man systemd-analyze verify "$unit" 2>&1) || {
    echo "systemd-analyze verify failed:"; echo "$out"; exit 1; }
if [ -n "$out" ]; then
    echo "systemd-analyze verify complained:"; echo "$out"; exit 1
fi

# Exposure 1.2 of 10 when this was written; 2.0 leaves room for systemd's
# scoring to move, not for a loosened unit.
if ! systemd-analyze security --offline=yes --threshold=20 "$unit" >"$stage/security.txt" 2>&1; then
    cat "$stage/security.txt"; echo "the service is more exposed than 2.0"; exit 1
fi

# The one capability, given only as ambient and bounding set.
for line in AmbientCapabilities=CAP_SYS_RAWIO CapabilityBoundingSet=CAP_SYS_RAWIO NoNewPrivileges=yes \
            User=housectl StateDirectoryMode=0750 StandardInput=tty TTYPath=/dev/tty8 Restart=always \
            RestartPreventExitStatus=0 \
            WorkingDirectory=/var/lib/housectl Type=notify WatchdogSec=6 TimeoutAbortSec=3 RestartSec=1s; do
    grep -qx "$line" "$unit" || { echo "missing: $line"; exit 1; }
done
alone=$(grep -o 'Overall exposure level[^:]*: [0-9.]*' "$stage/security.txt")

# The README's MQTT drop-in, where systemd would find it: the network back
# for the broker's address alone, the unit's IPAddressDeny=any kept.
mkdir "$unit.d"
awk '/^```/ { if (inside && block ~ /HOUSECTL_MQTT=/) printf "%s", block; inside = !inside; block = ""; next }
     inside { block = block $0 "\n" }' "$source/README.md" >"$unit.d/mqtt.conf"
grep -qx '\[Service\]' "$unit.d/mqtt.conf" || { echo "no MQTT drop-in found in the README"; exit 1; }
if grep -q '^IPAddressDeny=' "$unit.d/mqtt.conf" || ! grep -q '^IPAddressAllow=.' "$unit.d/mqtt.conf"; then
    echo "the README's MQTT drop-in must keep IPAddressDeny=any and allow the broker alone:"
    cat "$unit.d/mqtt.conf"; exit 1
fi
out=$(MANPATH=$stage/usr/share/man systemd-analyze verify "$unit" 2>&1) || {
    echo "systemd-analyze verify failed with the MQTT drop-in:"; echo "$out"; exit 1; }
[ -z "$out" ] || { echo "systemd-analyze verify complained of the MQTT drop-in:"; echo "$out"; exit 1; }
# 2.0 when this was written, as the README says: the host's network alone
# is 0.5 of it. Emptying IPAddressDeny= would give 2.1.
if ! systemd-analyze security --offline=yes --threshold=20 "$unit" >"$stage/security-mqtt.txt" 2>&1; then
    cat "$stage/security-mqtt.txt"; echo "the service with the MQTT drop-in is more exposed than 2.0"; exit 1
fi
with=$(grep -o 'exposure level[^:]*: [0-9.]*' "$stage/security-mqtt.txt" | grep -o '[0-9.]*$')
echo "service verified: $alone; with the MQTT drop-in: $with"
