#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing: the
# programs alone need a compiler, CMake, less (the log view's pager),
# libmosquitto (the MQTT bridge), libsystemd (the service manager's
# supervision) and OpenSSL (the bridge's certificate checks);
# --test adds what the tests use, --bench what the benchmarks use.
set -euo pipefail
# python3 runs the scripts of the tests and of the benchmarks.
needed=(g++ cmake make less python3 pkg-config libmosquitto-dev libsystemd-dev libssl-dev)
wanted=()
case "${1:-}" in
  # mosquitto is the broker the bridge is measured against; time gives
  # housesim's peak memory; tmux (its clock mode) and procps (watch) are
  # the idle controller's peers.
  --bench) needed+=(libgtest-dev libbenchmark-dev time mosquitto tmux procps) ;;
  # mosquitto is the broker the bridge is tested against, openssl makes its
  # test certificate; systemd-analyze checks the service, dpkg-dev and
  # lintian the package; chromium draws the report page in one test, and
  # systemd-container and debootstrap run the package as a service in a
  # container in another, each skipped without them.
  --test) needed+=(libgtest-dev systemd dpkg-dev lintian mosquitto openssl)
          wanted+=(chromium poppler-utils tidy systemd-container debootstrap) ;;
esac
missing=() missing_wanted=()
for p in "${needed[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
for p in "${wanted[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing_wanted+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_wanted[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]} ${missing_wanted[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq "${missing[@]}" "${missing_wanted[@]}" >/dev/null
elif [ ${#missing[@]} -gt 0 ]; then
  echo "Missing packages. Run:  sudo apt-get install -y ${missing[*]} ${missing_wanted[*]}" >&2
  exit 1
else
  echo "Optional: sudo apt-get install -y ${missing_wanted[*]} (the tests that need them are skipped without them)" >&2
fi
