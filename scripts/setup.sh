#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing.
set -euo pipefail
# python3 checks the report page and reads its screenshot; chromium draws it.
needed=(g++ cmake make libgtest-dev less python3 chromium)
[ "${1:-}" = "--bench" ] && needed+=(libbenchmark-dev python3 time)
missing=()
for p in "${needed[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run:  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
