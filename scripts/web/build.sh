#!/usr/bin/env bash
# Builds the game for the browser into OUT_DIR (default build/web/out): index.html, slowstrike.js,
# slowstrike.wasm, slowstrike.data (content, build settings, fonts) and slowstrike.worker.js (the threads).
# Runs scripts/web/setup.sh first (packages and the web libraries' cache). WEB_JOBS sets the parallel jobs
# (default 4). Prints the output folder on its last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
out="${1:-build/web/out}"
JOBS="${WEB_JOBS:-4}"

cache="$(scripts/web/setup.sh | tail -1)"
export NODE_PATH=/usr/share/nodejs
# The fonts are cut into the build folder, where the link packs them.
/usr/bin/python3 scripts/web/subset_font.py "$root" build/web/web-fonts
mkdir -p build
emcmake cmake --preset web -DSLOWSTRIKE_WEB_PREFIX="$cache/prefix" >build/web-configure.log 2>&1 ||
  { cat build/web-configure.log >&2; exit 1; }
cmake --build --preset web -- -j "$JOBS" >&2

mkdir -p "$out"
for f in slowstrike.js slowstrike.wasm slowstrike.data slowstrike.worker.js; do
  if [ -f "build/web/src/app/$f" ]; then cp "build/web/src/app/$f" "$out/$f"; fi
done
cp scripts/web/page/index.html "$out/index.html"
echo "$(cd "$out" && pwd)"
