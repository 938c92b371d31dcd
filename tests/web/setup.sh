#!/usr/bin/env bash
# Installs what the browser test needs: Debian's Chromium and Node, and the test's node modules as the lock
# file pins them. Quiet and idempotent.
set -euo pipefail
cd "$(dirname "$0")"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
install() {
  echo "web test setup: installing $*" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
if ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q 'install ok installed'; then install chromium; fi
# A Node of another packaging may bring its own npm; Debian's comes as two packages.
if ! command -v node >/dev/null; then install nodejs; fi
if ! command -v npm >/dev/null; then install npm; fi
# npm ci starts from scratch each time; skip it while the modules it installed match the lock file.
stamp=node_modules/.installed-from-lock
if ! cmp -s package-lock.json "$stamp" 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  cp package-lock.json "$stamp"
fi
