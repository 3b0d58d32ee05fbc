#!/usr/bin/env bash
# check_service.sh BUILD_DIR: the service as installed passes
# systemd-analyze verify (its manual page included) and stays within the
# exposure figure documented in the README.
set -euo pipefail
build=$1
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
            User=housectl StateDirectoryMode=0750 StandardInput=tty TTYPath=/dev/tty8 Restart=on-failure \
            WorkingDirectory=/var/lib/housectl Type=notify WatchdogSec=6 TimeoutAbortSec=3 RestartSec=1s; do
    grep -qx "$line" "$unit" || { echo "missing: $line"; exit 1; }
done
echo "service verified: $(grep -o 'Overall exposure level[^:]*: [0-9.]*' "$stage/security.txt")"
