#!/usr/bin/env bash
# check_service.sh BUILD_DIR SOURCE_DIR: the service as installed passes
# systemd-analyze verify (its manual page included) and stays within the
# exposure figure documented in the README, alone and with the README's MQTT
# drop-ins; so do the MQTT bridge's forwarder units.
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

# verify UNIT WHAT: systemd-analyze verify is silent on UNIT; it also runs
# "man housectl(8)" for the unit's Documentation=.
verify() {
    local out
    out=$(MANPATH=$stage/usr/share/man systemd-analyze verify "$1" 2>&1) || {
        echo "systemd-analyze verify failed$2:"; echo "$out"; exit 1; }
    [ -z "$out" ] || { echo "systemd-analyze verify complained$2:"; echo "$out"; exit 1; }
}
# exposure UNIT LIMIT WHAT: UNIT's figure, failing above LIMIT (in tenths;
# said on stderr, since the figure is taken from the output).
exposure() {
    systemd-analyze security --offline=yes --threshold="$2" "$1" >"$stage/security.txt" 2>&1 || {
        cat "$stage/security.txt"; echo "$3 is more exposed than $(($2 / 10)).$(($2 % 10))"; exit 1; } >&2
    grep -o 'exposure level[^:]*: [0-9.]*' "$stage/security.txt" | grep -o '[0-9.]*$'
}

verify "$unit" ""
# 1.2 of 10 when this was written; the bridge's drop-in keeps it within 1.5,
# and so must the unit alone.
alone=$(exposure "$unit" 15 "the service")

# The one capability, given only as ambient and bounding set.
for line in AmbientCapabilities=CAP_SYS_RAWIO CapabilityBoundingSet=CAP_SYS_RAWIO NoNewPrivileges=yes \
            User=housectl StateDirectoryMode=0750 StandardInput=tty TTYPath=/dev/tty8 Restart=always \
            RestartPreventExitStatus=0 \
            WorkingDirectory=/var/lib/housectl Type=notify WatchdogSec=6 TimeoutAbortSec=3 RestartSec=1s; do
    grep -qx "$line" "$unit" || { echo "missing: $line"; exit 1; }
done

# The MQTT bridge's forwarder, templates by the broker's port: a socket in
# housectl's network (and its /tmp, so that a housectl joining it keeps a
# private one) and a forwarder in the host's, with a user of its own and
# nothing else. Verified as an instance, as `systemctl enable` makes one.
units=$stage/usr/lib/systemd/system
socket=$units/housectl-mqtt-proxy@.socket forwarder=$units/housectl-mqtt-proxy@.service
for line in ListenStream=127.0.0.1:%i PrivateNetwork=yes PrivateTmp=yes JoinsNamespaceOf=housectl.service \
            Before=housectl.service WantedBy=housectl.service; do
    grep -qx "$line" "$socket" || { echo "missing in the forwarder's socket: $line"; exit 1; }
done
for line in DynamicUser=yes CapabilityBoundingSet= IPAddressDeny=any PrivateDevices=yes PrivateUsers=yes \
            ProtectSystem=strict; do
    grep -qx "$line" "$forwarder" || { echo "missing in the forwarder: $line"; exit 1; }
done
if grep -q '^IPAddressAllow=' "$forwarder"; then echo "the forwarder allows an address of its own"; exit 1; fi

# A README block: every fenced block that holds PATTERN, in order.
readme_block() {
    awk -v pattern="$1" '/^```/ { if (inside && block ~ pattern) printf "%s", block; inside = !inside; block = ""; next }
                         inside { block = block $0 "\n" }' "$source/README.md"
}
# The README's drop-ins, where systemd would find them.
mkdir "$unit.d" "$forwarder.d"
readme_block 'HOUSECTL_MQTT=mqtt://' >"$unit.d/mqtt.conf"
readme_block 'HOUSECTL_MQTT_BROKER=' >"$forwarder.d/broker.conf"
for conf in "$unit.d/mqtt.conf" "$forwarder.d/broker.conf"; do
    grep -qx '\[Service\]' "$conf" || { echo "no MQTT drop-in for $(basename "${conf%.d/*}") in the README"; exit 1; }
done
# housectl keeps its own network, denies every address and allows the
# loopback alone, and reaches the broker at the forwarder of the port it
# names (1883 when it names none).
port=$(sed -nE 's|^Environment=HOUSECTL_MQTT=mqtt://127\.0\.0\.1(:([0-9]+))?$|\2|p' "$unit.d/mqtt.conf")
port=${port:-1883}
if grep -qE '^(PrivateNetwork|IPAddressDeny)=' "$unit.d/mqtt.conf" ||
        [ "$(grep '^IPAddressAllow=' "$unit.d/mqtt.conf")" != IPAddressAllow=localhost ] ||
        ! grep -qE '^Environment=HOUSECTL_MQTT=mqtt://127\.0\.0\.1(:[0-9]+)?$' "$unit.d/mqtt.conf" ||
        ! grep -qx "JoinsNamespaceOf=housectl-mqtt-proxy@$port.socket" "$unit.d/mqtt.conf"; then
    echo "the README's MQTT drop-in must keep the private network and IPAddressDeny=any, allow localhost"
    echo "alone and join the namespace of the forwarder's socket of the port it names:"
    cat "$unit.d/mqtt.conf"; exit 1
fi
# The forwarder reaches the one address it forwards to.
broker=$(sed -nE 's|^Environment=HOUSECTL_MQTT_BROKER=([^ ]+)$|\1|p' "$forwarder.d/broker.conf")
[ -n "$broker" ] && [ "$(grep '^IPAddressAllow=' "$forwarder.d/broker.conf")" = "IPAddressAllow=$broker" ] || {
    echo "the README's drop-in for the forwarder must allow the broker's address alone:"
    cat "$forwarder.d/broker.conf"; exit 1; }
ln -s "$(basename "$socket")" "$units/housectl-mqtt-proxy@$port.socket"
ln -s "$(basename "$forwarder")" "$units/housectl-mqtt-proxy@$port.service"
verify "$unit" " with the MQTT drop-in"
verify "$units/housectl-mqtt-proxy@$port.socket" " on the forwarder's socket"
verify "$units/housectl-mqtt-proxy@$port.service" " on the forwarder with the README's drop-in"
# 1.5 when this was written, as the README says: the Internet sockets for
# the loopback are 0.3 of it. Giving the service the host's network back
# instead would be 2.0, emptying IPAddressDeny= 2.1.
with=$(exposure "$unit" 15 "the service with the MQTT drop-in")
# 1.0 with the broker's address allowed: the host's network and the
# Internet sockets, which are what it is for, are 0.8 of it.
proxy=$(exposure "$units/housectl-mqtt-proxy@$port.service" 10 "the forwarder with the README's drop-in")
# The README's lines for mqtts:// on top: a name the hosts file of
# housectl's own leads to the forwarder.
readme_block 'HOUSECTL_MQTT=mqtts://' >>"$unit.d/mqtt.conf"
grep -q '^BindReadOnlyPaths=.*:/etc/hosts$' "$unit.d/mqtt.conf" || {
    echo "the README's lines for mqtts:// bind no hosts file of housectl's own"; exit 1; }
verify "$unit" " with the MQTT drop-in for mqtts://"
tls=$(exposure "$unit" 15 "the service with the MQTT drop-in for mqtts://")
echo "service verified: exposure $alone; with the MQTT drop-in: $with (mqtts://: $tls); its forwarder: $proxy"
