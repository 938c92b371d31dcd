#!/usr/bin/env bash
# Builds the game and its tests in a folder outside the source tree, runs the whole suite there (the soak
# aside), installs into a prefix and starts the installed game from an unrelated working directory, with no
# variable naming the content.
#
#   scripts/out-of-tree-check.sh [BUILD_DIR [PREFIX]]      (defaults /tmp/ss-out and /tmp/ss-prefix)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/ss-out}
prefix=${2:-/tmp/ss-prefix}
jobs=${JOBS:-6}

cmake -S "$source_dir" -B "$build" -G Ninja > /dev/null
cmake --build "$build" -- -j "$jobs" --quiet
ctest --test-dir "$build" -LE soak -j "$jobs" --output-on-failure --timeout 900

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
elsewhere=$(mktemp -d)
trap 'rm -rf "$elsewhere"' EXIT
(cd "$elsewhere" && env -u SLOWSTRIKE_CONTENT -u SLOWSTRIKE_BUILD_SETTINGS \
  "$prefix/bin/slowstrike" --headless --frames 60 --data-dir "$elsewhere/data") > "$elsewhere/run.log" 2>&1 ||
  { cat "$elsewhere/run.log"; echo "out-of-tree check: the installed game failed"; exit 1; }
grep -qx "slowstrike: content from $prefix/share/slowstrike/content" "$elsewhere/run.log" ||
  { cat "$elsewhere/run.log"; echo "out-of-tree check: the installed game did not read its own content"; exit 1; }
if grep -q '^error: ' "$elsewhere/run.log"; then
  cat "$elsewhere/run.log"
  echo "out-of-tree check: the installed game logged errors"
  exit 1
fi
echo "out-of-tree check: the suite passed in $build; $prefix/bin/slowstrike ran 60 frames on its own content"
