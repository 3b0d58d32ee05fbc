#!/usr/bin/env bash
# check_container.sh BUILD_DIR SOURCE_DIR TTY_HOLDER: the Debian packages of
# this build (housectl and its MQTT bridge, housectl-mqtt), installed with
# apt in a minimal Debian of this machine's release booted with systemd as
# its first process (systemd-nspawn --boot), and run there as the service
# on the simulated house, with pseudo-terminals held by TTY_HOLDER in place
# of tty8 and of a serial line. It checks, in order:
# ready and its status line, the screen on the terminal, a fault and its
# end in the journal at their priorities (and a stage line with its fields,
# a line of standard error at its priority), "System reset." at notice, the
# MQTT drop-ins of the README against a mosquitto on the container's
# loopback, reached from housectl's own network through the forwarder, then
# the same over TLS with the README's lines for mqtts://, a loop held by the
# log view seen by the hub within 10 s and its
# pager leaving nothing behind, a hung loop (SIGSTOP) running again within
# 15 s, a hang-up of the main process back within 15 s, a SIGKILL in the
# middle of an alarm with HOUSE.LOG whole and every event sent on COM2 in
# it, `systemctl stop` handing the terminal back, a start that waits for a
# COM1 that comes late, F10 ending it for good, and a purge keeping the
# house's files. It prints its figures as "figure: ..." lines.
#
# The container's base (debootstrap: minbase with systemd, dbus, mosquitto
# and the packages' dependencies, from the mirror apt uses) is made once in
# HOUSECTL_CONTAINER_CACHE (default /var/tmp/housectl-container) and made
# anew when its package list changes; each run boots a fresh overlay of it
# (--volatile=overlay), with no network but its own loopback and no machine
# registration, and ends it whatever happens. Skipped (exit 77), saying why,
# where a container cannot run.
set -euo pipefail
build=$1 source=$2 holder=$3
started=$SECONDS

skip() { echo "skipped: $*"; exit 77; }
say() { echo "[$((SECONDS - started)) s] $*"; }
[ "$(id -u)" -eq 0 ] || skip "not root (a container needs root)"
for tool in systemd-nspawn debootstrap nsenter flock cpack dpkg-deb openssl; do
    command -v "$tool" >/dev/null ||
        skip "$tool not found (scripts/setup.sh --test installs systemd-container, debootstrap and openssl)"
done
[ -d /sys/fs/cgroup/systemd ] || [ -e /sys/fs/cgroup/cgroup.controllers ] || [ -d /sys/fs/cgroup/unified ] ||
    skip "no cgroup hierarchy for systemd under /sys/fs/cgroup"
grep -qw overlay /proc/filesystems || modprobe overlay 2>/dev/null || true
grep -qw overlay /proc/filesystems || skip "no overlay file system in this kernel"
# shellcheck disable=SC1091
codename=$(. /etc/os-release && [ "${ID:-}" = debian ] && echo "${VERSION_CODENAME:-}") || true
[ -n "$codename" ] || skip "not a Debian machine: the container is this machine's release"

cache=${HOUSECTL_CONTAINER_CACHE:-/var/tmp/housectl-container}
mkdir -p "$cache"
chmod 0700 "$cache"
work=$(mktemp -d "$cache/run.XXXXXX")
nspawn="" leader="" new_base=""

# A directory that a run of debootstrap may have left things mounted in.
remove_tree() {
    local dir=$1 m
    [ -e "$dir" ] || return 0
    for m in $(findmnt -rn -o TARGET | grep -F "$dir/" | sort -r); do umount -l "$m" 2>/dev/null || true; done
    rm -rf --one-file-system "$dir"
}

cleanup() {
    set +e
    if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
        # SIGTERM: the container is powered off; one that does not go in
        # 10 s is killed with its first process, and everything in it with it.
        kill -TERM "$nspawn"
        for _ in $(seq 100); do kill -0 "$nspawn" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$nspawn" 2>/dev/null; then
            [ -n "$leader" ] && kill -KILL "$leader"
            kill -KILL "$nspawn"
        fi
        wait "$nspawn" 2>/dev/null
    fi
    [ -n "$new_base" ] && remove_tree "$new_base"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The packages, and the base they need: the service manager, the broker and
# its clients, and what the packages depend on but each other.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"; exit 1; }
debs=("$work"/deb/housectl_*.deb "$work"/deb/housectl-mqtt_*.deb)
mkdir "$work/in"
cp "${debs[@]}" "$holder" "$work/in/"
mapfile -t packages < <({ printf '%s\n' systemd systemd-sysv dbus mosquitto mosquitto-clients
                          for d in "${debs[@]}"; do dpkg-deb -f "$d" Depends; done |
                              tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g'; } |
                        grep -vxE 'housectl|housectl-mqtt|' | sort -u)

# The mirror apt fetches this release's main archive from.
mirror=$(awk -v suite="$codename" '
    FNR == 1 { deb = 0; uri = ""; suites = "" }
    FILENAME ~ /\.list$/ && $1 == "deb" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) { print $i; exit }
    }
    FILENAME ~ /\.sources$/ {
        if ($0 ~ /^[[:space:]]*$/) { deb = 0; uri = ""; suites = "" }
        if ($1 == "Types:" && $0 ~ /[[:space:]]deb([[:space:]]|$)/) deb = 1
        if ($1 == "URIs:") uri = $2
        if ($1 == "Suites:") suites = " " $0 " "
        if (deb && uri != "" && suites ~ (" " suite " ")) { print uri; exit }
    }' /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
mirror=${mirror:-http://deb.debian.org/debian}

# The base for this list, made once under the lock; runs that use one hold
# the lock shared, so that a base is never taken away under a running test.
recipe="1 $codename $mirror ${packages[*]}"
key=$(printf '%s' "$recipe" | sha256sum | cut -c1-16)
base=$cache/base-$key
exec 9>"$cache/lock"
flock -s 9
if [ ! -d "$base" ]; then
    flock -u 9
    flock -w 1800 9 || { echo "the container cache $cache stayed locked"; exit 1; }
fi
if [ ! -d "$base" ]; then
    made=$SECONDS
    for old in "$cache"/base-* "$cache"/new-*; do remove_tree "$old"; done
    new_base=$cache/new-$key
    if ! debootstrap --variant=minbase --include="$(IFS=,; echo "${packages[*]}")" "$codename" "$new_base" "$mirror" \
            >"$work/debootstrap.log" 2>&1; then
        tail -5 "$work/debootstrap.log"
        skip "cannot make the container's base: debootstrap of $codename from $mirror failed"
    fi
    # The broker runs only when the test starts it.
    chroot "$new_base" systemctl disable --quiet mosquitto.service
    mv "$new_base" "$base"
    new_base=""
    echo "figure: the container's base ($codename from $mirror) made in $((SECONDS - made)) s"
fi
flock -s 9

# Killed outright (the test's time limit), this script cannot clean up, and
# a container outlives its systemd-nspawn: a keeper in a session of its own
# waits for the script's end, then ends the container (its first process,
# and everything in it with it) and removes the run's files and what
# systemd-nspawn keeps of the machine.
machine=housectl-test-$$
setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
                leader=$(cat "$2" 2>/dev/null) || exit 0
                [ "$(cat "/proc/$leader/comm" 2>/dev/null)" = systemd ] && kill -KILL "$leader"
                sleep 1
                rm -rf "$3" "/run/systemd/nspawn/propagate/$4"' housectl-container-keeper \
    "$$" "$work/leader" "$work" "$machine" </dev/null >/dev/null 2>&1 9>&- &

say "booting a Debian $codename container"
unit_options=()
[ -d /run/systemd/system ] || unit_options=(--keep-unit)  # no service manager here to make a scope
# bpf(): the container's service manager enforces IPAddressDeny= and
# IPAddressAllow= as on the house PC, so the bridge's way out passes both
# allow lists or fails.
systemd-nspawn --quiet --directory="$base" --volatile=overlay --private-network --register=no "${unit_options[@]}" \
    --system-call-filter=bpf \
    --machine="$machine" --bind-ro="$work/in:/mnt/in" --boot </dev/null >"$work/console.log" 2>&1 9>&- &
nspawn=$!
for _ in $(seq 200); do
    for child in $(pgrep -P "$nspawn" 2>/dev/null); do
        [ "$(cat "/proc/$child/comm" 2>/dev/null)" = systemd ] && leader=$child
    done
    [ -n "$leader" ] && echo "$leader" >"$work/leader" && break
    kill -0 "$nspawn" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$leader" ]; then
    cat "$work/console.log"
    echo "the container did not boot"
    exit 1
fi

# A command in the container, with nothing of this environment.
in_ct() {
    timeout 60 nsenter --target "$leader" --all -- /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}
# systemctl reaches the container's manager through its private socket,
# which the manager makes a moment after it starts: until then systemctl
# fails at once ("Failed to connect to bus") instead of waiting.
for _ in $(seq 100); do
    in_ct test -S /run/systemd/private && break
    sleep 0.1
done
if ! in_ct systemctl is-system-running --wait >"$work/state" 2>&1 && ! grep -qx degraded "$work/state"; then
    cat "$work/state" "$work/console.log"
    echo "the container's system did not come up"
    exit 1
fi

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
# Until the command succeeds, at most SECONDS; false when it never did.
wait_until() {
    local seconds=$1 end
    shift
    end=$(($(date +%s%N) + ${seconds%.*} * 1000000000))
    until "$@"; do
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.1
    done
}
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
prop() { in_ct systemctl show -P "$1" housectl; }
# The service is ready (READY=1) in a process other than `old`.
ready_after() {
    local pid
    pid=$(prop MainPID)
    [ "$pid" != 0 ] && [ "$pid" != "$1" ] && [ "$(prop ActiveState)" = active ]
}
journal_has() {  # PRIORITY REGEX: a line of housectl's at exactly that priority
    in_ct journalctl -u housectl -q --no-pager -o cat -p "$1..$1" | grep -qE "$2"
}
journal_count() { in_ct journalctl -u housectl -q --no-pager -o cat | grep -cE "$1" || true; }
holder_dir=/run/tty-holder
type_keys() { in_ct sh -c 'printf %s "$1" >"$2"' sh "$1" "$holder_dir/console.in"; }
signal() { in_ct sh -c 'kill -"$1" "$2"' sh "$1" "$2"; }  # the container has no kill program
tell_holder() { in_ct sh -c 'echo "$1" >"$2"' sh "$1" "$holder_dir/control"; }
F9=$'\e[20~' F10=$'\e[21~' Cursor_up=$'\e[A' Cursor_right=$'\e[C' Alt_2=$'\e2'
Leave_sequence=$'\e[0m\e[?7h\e[?25h\e[?1049l'
Title="HOME CONTROL AND ALARM SYSTEM"

say "installing $(cd "$work/in" && echo *.deb) with apt"
if ! in_ct sh -c 'apt-get install -y -q --no-install-recommends /mnt/in/*.deb' >"$work/apt.log" 2>&1; then
    cat "$work/apt.log"
    echo "apt could not install the package"
    exit 1
fi
in_ct id housectl >/dev/null || fail "installing made no user housectl"

# The terminals' holder, a unit of its own; a serial line's terminal is
# the dialout group's, as a real one is.
in_ct sh -c "cat >/etc/systemd/system/tty-holder.service" <<EOF
[Service]
RuntimeDirectory=tty-holder
ExecStart=/mnt/in/$(basename "$holder") $holder_dir console com2:stopped
EOF
in_ct systemctl start tty-holder.service
wait_until 10 in_ct test -s "$holder_dir/com2.tty" || { echo "the terminals' holder did not start"; exit 1; }
console=$(in_ct cat "$holder_dir/console.tty")
com2=$(in_ct cat "$holder_dir/com2.tty")
in_ct sh -c 'chgrp dialout "$1" && chmod 0660 "$1"' sh "$com2"

# The drop-ins: the simulated house on the held terminal; COM2 named and
# not there; the README's drop-in for the MQTT bridge.
dropins=/etc/systemd/system/housectl.service.d
in_ct mkdir -p "$dropins" /etc/housectl
in_ct sh -c "cat >$dropins/house.conf" <<EOF
[Service]
Environment=HOUSECTL_HARDWARE=sim
TTYPath=$console
DeviceAllow=$console rw
EOF
in_ct sh -c "printf '[Service]\nEnvironment=HOUSECTL_COM2=/dev/ttyUSB7\n' >$dropins/com2.conf"
# The README's MQTT drop-ins: housectl's as it stands (the bridge reaches
# the forwarder on the loopback of housectl's own network) and the
# forwarder's with the broker's address made the container's loopback,
# outside housectl's network, where mosquitto listens.
readme_block() {  # every fenced block of the README that holds PATTERN
    awk -v pattern="$1" '/^```/ { if (inside && block ~ pattern) printf "%s", block; inside = !inside; block = ""; next }
                         inside { block = block $0 "\n" }' "$source/README.md"
}
readme_block 'HOUSECTL_MQTT=mqtt://' >"$work/mqtt.conf"
readme_block 'HOUSECTL_MQTT_BROKER=' >"$work/broker.conf"
address=$(sed -nE 's|^Environment=HOUSECTL_MQTT_BROKER=([0-9.]+)$|\1|p' "$work/broker.conf")
port=$(sed -nE 's|^JoinsNamespaceOf=housectl-mqtt-proxy@([0-9]+)\.socket$|\1|p' "$work/mqtt.conf")
grep -q '^LoadCredential=mqtt:/etc/housectl/mqtt.credentials$' "$work/mqtt.conf" && [ -n "$port" ] && [ -n "$address" ] ||
    { cat "$work/mqtt.conf" "$work/broker.conf"
      echo "no MQTT drop-ins with a credential, the forwarder's socket and the broker's address in the README"; exit 1; }
in_ct sh -c "cat >$dropins/mqtt.conf" <"$work/mqtt.conf"
forwarder_dropins=/etc/systemd/system/housectl-mqtt-proxy@.service.d
in_ct mkdir -p "$forwarder_dropins"
sed "s/$address/127.0.0.1/g" "$work/broker.conf" | in_ct sh -c "cat >$forwarder_dropins/broker.conf"
# The README's lines for mqtts://, for later: a certificate for the name
# they give the broker, which the hosts file of housectl's own leads to the
# forwarder of their port.
readme_block 'HOUSECTL_MQTT=mqtts://' >"$work/tls.conf"
readme_block '^127\.0\.0\.1 localhost' >"$work/hosts"
tls_name=$(sed -nE 's|^Environment=HOUSECTL_MQTT=mqtts://([a-z0-9.-]+):([0-9]+)$|\1|p' "$work/tls.conf")
tls_port=$(sed -nE 's|^Environment=HOUSECTL_MQTT=mqtts://([a-z0-9.-]+):([0-9]+)$|\2|p' "$work/tls.conf")
hosts=$(sed -nE 's|^BindReadOnlyPaths=([^:]+):/etc/hosts$|\1|p' "$work/tls.conf")
[ -n "$tls_name" ] && [ -n "$hosts" ] && grep -qx "127\.0\.0\.1 $tls_name" "$work/hosts" ||
    { cat "$work/tls.conf" "$work/hosts"; echo "no lines for mqtts:// with a hosts file in the README"; exit 1; }
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=$tls_name" \
    -addext "subjectAltName=DNS:$tls_name" -keyout "$work/broker.key" -out "$work/broker.pem" 2>"$work/openssl.log" ||
    { cat "$work/openssl.log"; exit 1; }
in_ct sh -c 'cat >/etc/mosquitto/broker.pem' <"$work/broker.pem"
in_ct sh -c 'umask 077 && cat >/etc/mosquitto/broker.key && chown mosquitto: /etc/mosquitto/broker.key' <"$work/broker.key"
in_ct sh -c 'cat >/etc/housectl/broker-ca.pem' <"$work/broker.pem"
in_ct sh -c "cat >$hosts" <"$work/hosts"
in_ct sh -c 'umask 077 && printf "house\nsecret words\n" >/etc/housectl/mqtt.credentials'
in_ct sh -c 'cat >/etc/mosquitto/conf.d/housectl-test.conf' <<EOF
listener $port 127.0.0.1
listener $tls_port 127.0.0.1
certfile /etc/mosquitto/broker.pem
keyfile /etc/mosquitto/broker.key
allow_anonymous false
password_file /etc/mosquitto/housectl-test.passwd
EOF
in_ct sh -c 'mosquitto_passwd -c -b /etc/mosquitto/housectl-test.passwd house "secret words" &&
             chown mosquitto: /etc/mosquitto/housectl-test.passwd && chmod 0600 /etc/mosquitto/housectl-test.passwd'
in_ct systemctl start mosquitto.service
# What the hub hears, each message with the time it came.
in_ct systemd-run --quiet --unit=hub --property=StandardOutput=file:/run/hub.log \
    mosquitto_sub -h 127.0.0.1 -p "$port" -u house -P "secret words" -t 'housectl/#' -F '%U %t %p'
in_ct systemctl daemon-reload
# The socket first, as at boot: housectl joins the network it made.
in_ct systemctl enable --quiet --now "housectl-mqtt-proxy@$port.socket"

say "starting the service"
in_ct systemctl start housectl || fail "the service did not start: $(in_ct systemctl status housectl --no-pager)"
start_us=$(prop ExecMainStartTimestampMonotonic) ready_us=$(prop ActiveEnterTimestampMonotonic)
echo "figure: ready $(awk -v a="$start_us" -v b="$ready_us" 'BEGIN { printf "%.1f", (b - a) / 1e6 }') s after the start"
status_line() { [[ "$(prop StatusText)" =~ ^(armed|disarmed),\ alarm\ level\ 0,\ [0-9]+\ faults?$ ]]; }
wait_until 5 status_line || fail "no status line: \"$(prop StatusText)\""
in_ct systemctl status housectl --no-pager | grep -q "Status: \"$(prop StatusText)\"" ||
    fail "systemctl status does not show the status line"
wait_until 5 in_ct grep -qaF "$Title" "$holder_dir/console.out" || fail "the status screen is not on the terminal"
wait_until 5 journal_has warning '^COM2: missing$' || fail "no \"COM2: missing\" at warning"
wait_until 5 journal_has notice '^System reset\.$' || fail "no \"System reset.\" at notice"
hub_has() { in_ct grep -qE "$1" /run/hub.log; }
wait_until 10 hub_has '^[0-9.]+ housectl/status online$' || fail "the hub never heard \"online\""
wait_until 5 hub_has '^[0-9.]+ housectl/state \{.*"alarm"' || fail "the hub never heard the state"
wait_until 5 hub_has '^[0-9.]+ housectl/event \{.*System reset\.' || fail "the hub never heard \"System reset.\""
# It went through the forwarder: housectl in a network of its own, and its
# /tmp its own too, though it joined the namespaces the socket made.
pid=$(prop MainPID)
[ "$(in_ct readlink /proc/1/ns/net)" != "$(in_ct readlink "/proc/$pid/ns/net")" ] || fail "housectl is in the host's network"
in_ct systemctl is-active --quiet "housectl-mqtt-proxy@$port.service" || fail "the forwarder never forwarded"
in_ct touch /tmp/outside
in_ct nsenter --target "$pid" --mount test ! -e /tmp/outside || fail "housectl shares the host's /tmp"

say "the bridge over TLS (the README's lines for mqtts://)"
# The hub stays on the plain listener.
{ sed "s/^JoinsNamespaceOf=housectl-mqtt-proxy@$port\.socket$/JoinsNamespaceOf=housectl-mqtt-proxy@$tls_port.socket/" \
      "$work/mqtt.conf"
  cat "$work/tls.conf"
  echo "Environment=HOUSECTL_MQTT_CA=/etc/housectl/broker-ca.pem"; } | in_ct sh -c "cat >$dropins/mqtt.conf"
in_ct systemctl daemon-reload
in_ct systemctl enable --quiet --now "housectl-mqtt-proxy@$tls_port.socket"
again=$(now)
in_ct systemctl restart housectl
online_since() { in_ct awk -v t="$1" '$1 > t && $2 == "housectl/status" && $3 == "online" { f = 1 } END { exit !f }' /run/hub.log; }
wait_until 10 online_since "$again" || fail "the hub never heard \"online\" from the bridge over TLS"
in_ct systemctl is-active --quiet "housectl-mqtt-proxy@$tls_port.service" || fail "the bridge over TLS did not go through the forwarder"

say "holding the loop in the log view"
held=$(now)
type_keys "$Cursor_up"
# The stall, then the pager searched in (a history to keep) and left.
stalled_seen() { in_ct awk -v t="$held" '$1 > t && $2 == "housectl/status" && $3 == "offline" { f = 1 } END { exit !f }' /run/hub.log; }
if wait_until 15 stalled_seen; then
    seen=$(in_ct awk -v t="$held" '$1 > t && $2 == "housectl/status" && $3 == "offline" { print $1; exit }' /run/hub.log)
    figure=$(elapsed "$held" "$seen")
    echo "figure: a loop held by the log view seen by the hub as offline $figure s after the key"
    awk -v f="$figure" 'BEGIN { exit !(f <= 10) }' || fail "the hub heard of the held loop only after $figure s"
else
    fail "the hub never heard that the loop stopped"
fi
type_keys "/reset"$'\r'
sleep 0.3
back=$(now)
type_keys "q"
wait_until 5 online_since "$back" || fail "the hub never heard \"online\" once the loop ran again"
in_ct test ! -e /var/lib/housectl/.lesshst || fail "the pager left .lesshst in /var/lib/housectl"

say "hanging the loop (SIGSTOP)"
pid=$(prop MainPID) restarts=$(prop NRestarts)
hung=$(now)
signal STOP "$pid"
if wait_until 30 ready_after "$pid"; then
    figure=$(elapsed "$hung" "$(now)")
    echo "figure: from a hung loop to the new controller ready $figure s"
    awk -v f="$figure" 'BEGIN { exit !(f <= 15) }' || fail "a hung loop ran again only after $figure s"
else
    fail "a hung loop did not run again: $(prop ActiveState), $(prop Result)"
fi

say "a hang-up of the main process (SIGHUP)"
# COM2 from now on: a line that takes nothing at first.
in_ct sh -c "printf '[Service]\nEnvironment=HOUSECTL_COM2=$com2\nDeviceAllow=$com2 rw\n' >$dropins/com2.conf"
in_ct systemctl daemon-reload
pid=$(prop MainPID)
hup=$(now)
signal HUP "$pid"
if wait_until 15 ready_after "$pid"; then
    echo "figure: back $(elapsed "$hup" "$(now)") s after a hang-up"
else
    fail "a hang-up ended it for good: $(prop ActiveState), result $(prop Result), status $(prop ExecMainStatus)"
    in_ct systemctl start housectl || true
fi

say "COM2 held back, then let go"
wait_until 10 journal_has warning '^COM2: gone$' || fail "no \"COM2: gone\" at warning"
tell_holder "start com2"
type_keys "$F9"
wait_until 10 journal_has notice '^COM2: ok again \(gone since [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9:]{5}\)$' ||
    fail "no \"COM2: ok again (gone since ...)\" at notice, an ISO 8601 moment"

say "killing the controller in the middle of an alarm (SIGKILL)"
type_keys "$Cursor_right"
sleep 1.2
type_keys "$Alt_2"
logged() { in_ct grep -qaF "$1" /var/lib/housectl/house.log; }
wait_until 15 logged "Bell activated." || fail "no \"Bell activated.\" in HOUSE.LOG"
# The stage's line with its fields: the message id and the sensor.
stage_fields() {
    in_ct journalctl -u housectl -q --no-pager -o cat -p notice..notice MESSAGE_ID=10851eb9d49041e584b964c733cfb763 \
        HOUSECTL_SENSOR=downstairs_doors_windows | grep -qxF "Bell activated. (started by downstairs_doors_windows)"
}
wait_until 5 stage_fields || fail "no stage line with its message id and sensor in the journal"
pid=$(prop MainPID)
signal KILL "$pid"
wait_until 15 ready_after "$pid" || fail "a killed controller did not run again: $(prop ActiveState)"
# COM2 first: a line is in HOUSE.LOG before it is sent.
in_ct cat "$holder_dir/com2.out" >"$work/com2.out"
in_ct cat /var/lib/housectl/house.log >"$work/house.log"
if LC_ALL=C grep -qvaE $'^[0-9]{2}:[0-9]{2}:[0-9]{2}  [0-9]{2}-[0-9]{2}-[0-9]{4}    .+\r$' "$work/house.log" ||
        [ "$(tail -c 2 "$work/house.log" | od -An -tx1 | tr -d ' ')" != 0d0a ]; then
    fail "HOUSE.LOG is not whole after the kill:"
    cat -A "$work/house.log" | tail -5
fi
# Every event sent on COM2 (its text, then the outside temperature) is in
# HOUSE.LOG, in order.
sent=$(LC_ALL=C awk '
    FNR == NR { sub(/\r$/, ""); texts[++n] = substr($0, 25); next }
    { gsub(/\n/, ""); if ($0 == "" || $0 ~ /^[0-9:]+ hrs\./ || $0 !~ /[ -][0-9]+ F$/) next
      sub(/[ -][0-9]+ F$/, ""); if ($0 == "") next  # the empty line of a restart
      sent++
      while (at < n && texts[++at] != $0) {}
      if (texts[at] != $0) { print "not in HOUSE.LOG (in order): " $0; exit } }
    END { print sent + 0 }' "$work/house.log" RS='\r\n' "$work/com2.out")
if [[ "$sent" =~ ^[0-9]+$ ]] && [ "$sent" -gt 3 ]; then
    echo "$sent events sent on COM2, each in HOUSE.LOG"
else
    fail "COM2 and HOUSE.LOG: $sent"
fi

say "stopping the service"
tell_holder "mark console"
wait_until 5 in_ct test -s "$holder_dir/console.mark"
mark=$(in_ct cat "$holder_dir/console.mark")
in_ct systemctl stop housectl
in_ct tail -c "+$((mark + 1))" "$holder_dir/console.out" >"$work/after-stop"
[ "$(tail -c ${#Leave_sequence} "$work/after-stop")" = "$Leave_sequence" ] ||
    fail "the terminal was not handed back at the stop: $(tail -c 40 "$work/after-stop" | od -An -c | tr -s ' ')"
tell_holder "modes console"
modes() { [ "$(in_ct cat "$holder_dir/console.modes" 2>/dev/null)" = "canonical echo" ]; }
wait_until 5 modes || fail "the terminal is left $(in_ct cat "$holder_dir/console.modes")"

say "a start that waits for a COM1 that comes late"
# With the simulated house a regular file stands for the device.
late=/var/lib/housectl/com1.line
in_ct sh -c "printf '[Service]\nEnvironment=HOUSECTL_COM1=$late\n' >$dropins/com1.conf"
in_ct systemctl daemon-reload
before=$(journal_count 'waiting for COM1')
in_ct systemctl start --no-block housectl
waiting() { [[ "$(prop StatusText)" == "waiting for COM1: cannot open COM1 ($late)"* ]]; }
wait_until 10 waiting || fail "the waiting start says \"$(prop StatusText)\""
# Counted from the start on: a start by hand sets the count of restarts
# back to 0 (the unit is kept loaded between runs, here by the MQTT
# bridge's socket, which names it).
restarts=$(prop NRestarts)
sleep 2
[ "$(prop ActiveState)" = activating ] || fail "a start waiting for COM1 is $(prop ActiveState)"
[ "$(prop NRestarts)" = "$restarts" ] || fail "a start waiting for COM1 was restarted"
[ "$(journal_count 'waiting for COM1')" -eq $((before + 1)) ] || fail "the journal heard of the wait more than once"
journal_has warning '^housectl: waiting for COM1: ' || fail "the wait for COM1 is not in the journal at warning"
pid=$(prop MainPID)
in_ct sh -c 'install -o housectl -g housectl -m 0644 /dev/null "$1"' sh "$late"
wait_until 10 ready_after 0 || fail "the start did not go on once COM1 was there: $(prop ActiveState)"
[ "$(prop MainPID)" = "$pid" ] || fail "COM1 was found by another process than the one that waited"

say "F10 on the console"
restarts=$(prop NRestarts)
type_keys "$F10"
inactive() { [ "$(prop ActiveState)" = inactive ]; }
wait_until 10 inactive || fail "F10 did not end the service: $(prop ActiveState)"
sleep 2  # the restart delay and more
[ "$(prop ActiveState)" = inactive ] && [ "$(prop NRestarts)" = "$restarts" ] ||
    fail "F10 did not end it for good: $(prop ActiveState), $(prop NRestarts) restarts"

say "purging the package"
in_ct apt-get purge -y -q housectl-mqtt housectl >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "purge failed"; }
for f in house.log menu0.log; do
    in_ct test -s "/var/lib/housectl/$f" || fail "purging took /var/lib/housectl/$f"
done
in_ct test ! -e /var/lib/housectl/.lesshst || fail "/var/lib/housectl/.lesshst"

echo "figure: the container test took $((SECONDS - started)) s"
if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed; the service's journal:"
    in_ct journalctl -u housectl -q --no-pager -o short-monotonic | tail -40
    exit 1
fi
echo "the service ran as it should under systemd in a Debian $codename container"
