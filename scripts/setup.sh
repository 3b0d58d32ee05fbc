#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing: the
# programs alone need a compiler, CMake, less (the log view's pager),
# libmosquitto (the MQTT bridge), nlohmann-json (the bridge's JSON, headers
# alone), libsystemd (the service manager's supervision) and OpenSSL (the
# bridge's certificate checks);
# --test adds what the tests use, --bench what the benchmarks use.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# python3 runs the scripts of the tests and of the benchmarks.
needed=(g++ cmake make less python3 pkg-config libmosquitto-dev nlohmann-json3-dev libsystemd-dev libssl-dev)
wanted=()
case "${1:-}" in
  # mosquitto is the broker the bridge is measured against; time gives
  # housesim's peak memory; tmux (its clock mode) and procps (watch) are
  # the idle controller's peers.
  --bench) needed+=(libgtest-dev libbenchmark-dev time mosquitto tmux procps) ;;
  # mosquitto is the broker the bridge is tested against, openssl makes its
  # test certificate; systemd-analyze checks the service, dpkg-dev and
  # lintian the package; python3-jinja2 renders the discovery documents'
  # templates as the hub does, in a test skipped without it; chromium
  # draws the report page in the tests that are skipped without it, and
  # npm installs the audit those tests run on it (a node and npm already
  # here, from wherever, are used as they are);
  # systemd-container and debootstrap run the package as a service in a
  # container in another test, skipped without them.
  --test) needed+=(libgtest-dev systemd dpkg-dev lintian mosquitto openssl)
    wanted+=(python3-jinja2 chromium poppler-utils tidy systemd-container debootstrap)
    command -v npm >/dev/null || wanted+=(nodejs npm) ;;
esac
missing=() missing_wanted=()
for p in "${needed[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
for p in "${wanted[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing_wanted+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_wanted[@]} -gt 0 ]; then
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
fi
# The report page's accessibility audit (axe-core from the npm registry),
# into a cache outside the checkout; its test is skipped without it.
if [ "${1:-}" = --test ] && command -v npm >/dev/null; then
  "$here/../tests/report/audit/install.sh" ||
    echo "The accessibility audit's packages could not be installed: the report page's audit is skipped" >&2
fi
