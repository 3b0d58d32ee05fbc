#!/usr/bin/env bash
# Installs the packages of the report page's accessibility audit, as
# package.json and package-lock.json beside this script pin them (their
# integrity checked by npm), into a cache outside the checkout: once for
# each lock file, no install scripts run. `install.sh --where` prints the
# directory that holds their node_modules/ and installs nothing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="${XDG_CACHE_HOME:-${HOME:?}/.cache}/housectl/report-audit"
if [ "${1:-}" = --where ]; then
  echo "$dir"
  exit 0
fi
mkdir -p "$dir"
# One install at a time: checkouts built side by side share the cache.
exec 9>"$dir/.lock"
flock 9
cmp -s "$here/package-lock.json" "$dir/installed.lock" 2>/dev/null && [ -f "$dir/node_modules/axe-core/axe.min.js" ] && exit 0
command -v npm >/dev/null || { echo "install.sh: no npm to install the audit's packages with" >&2; exit 1; }
rm -f "$dir/installed.lock"
cp "$here/package.json" "$here/package-lock.json" "$dir/"
(cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
cp "$here/package-lock.json" "$dir/installed.lock"
