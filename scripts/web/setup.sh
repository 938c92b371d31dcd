#!/usr/bin/env bash
# Installs what the web build needs and builds its libraries (SDL2, Bullet, FreeType) once with emscripten,
# from Debian's source packages, into a cache outside the clone keyed by their versions. Prints the cache
# folder on its last line. Quiet and idempotent: with the packages present and the cache built it only checks.
#   WEB_CACHE_ROOT  where the caches live (default ${XDG_CACHE_HOME:-$HOME/.cache}/slowstrike-web)
#   WEB_JOBS        parallel jobs for the library builds (default 4)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
JOBS="${WEB_JOBS:-4}"

PACKAGES=(emscripten nodejs libfast-float-dev fonttools fonts-noto-cjk chromium dpkg-dev cmake ninja-build
          libglm-dev nlohmann-json3-dev libstb-dev python3 gzip)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web setup: installing ${missing[*]}" >&2
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The three libraries come from the same Debian releases as the desktop build's packages.
SOURCES=(libsdl2 bullet freetype)
have_source_index() { apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; }
if ! have_source_index; then
  # A deb-src twin of every apt source, so that `apt-get source` can fetch the source packages.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in *slowstrike-web-src*) continue ;; esac
    sed -n 's/^Types:.*\bdeb\b.*/Types: deb-src/;p' "$f"
    echo
  done | $SUDO tee /etc/apt/sources.list.d/slowstrike-web-src.sources >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/slowstrike-web-src.list >/dev/null
  fi
  $SUDO apt-get update -qq >/dev/null
fi
source_version() { apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -1; }

EMCC_VERSION="$(dpkg-query -W -f='${Version}' emscripten)"
RECIPE=1 # bump when the flags below change
key="emcc-${EMCC_VERSION}-r${RECIPE}"
for s in "${SOURCES[@]}"; do key="${key}_${s}-$(source_version "$s")"; done
key="$(echo "$key" | tr -c 'A-Za-z0-9._+\n-' '_')"
CACHE_ROOT="${WEB_CACHE_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/slowstrike-web}"
CACHE="$CACHE_ROOT/$key"
PREFIX="$CACHE/prefix"

if [ -f "$CACHE/done" ]; then
  echo "$CACHE"
  exit 0
fi
# One build at a time: a second caller waits for the first and then finds the cache built.
mkdir -p "$CACHE_ROOT"
exec 9>"$CACHE_ROOT/$key.lock"
flock 9
if [ -f "$CACHE/done" ]; then
  echo "$CACHE"
  exit 0
fi

# Emscripten 3.1.6 with this Node needs Debian's node modules on the path (acorn and friends).
export NODE_PATH=/usr/share/nodejs
# Threads run on web workers; every object linked into the program must be built with -pthread.
FLAGS="-pthread -O2"
rm -rf "$CACHE"
mkdir -p "$CACHE/src" "$PREFIX/include"
start=$(date +%s)

fetch() {
  local name="$1" dir="$CACHE/src/$1"
  mkdir -p "$dir"
  # apt and dpkg-source talk about sandboxes and unknown signing keys; that goes to the log unless it fails.
  (cd "$dir" && apt-get source -qq --download-only "$name") >"$dir.log" 2>&1 || { cat "$dir.log" >&2; exit 1; }
  local dsc
  dsc="$(ls "$dir"/*.dsc | head -1)"
  (cd "$dir" && dpkg-source -q -x "$dsc" tree) >>"$dir.log" 2>&1 || { cat "$dir.log" >&2; exit 1; }
  echo "$dir/tree"
}

cmake_build() {
  local tree="$1" build="$2"
  shift 2
  emcmake cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" "$@" >"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; exit 1; }
  cmake --build "$build" -j "$JOBS" >>"$build.log" 2>&1 || { tail -30 "$build.log" >&2; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1 || { tail -30 "$build.log" >&2; exit 1; }
}

echo "web setup: building SDL2, Bullet and FreeType for the web into $CACHE" >&2
sdl="$(fetch libsdl2)"
cmake_build "$sdl" "$CACHE/build-sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON \
  -DSDL_THREADS=ON
bullet="$(fetch bullet)"
cmake_build "$bullet" "$CACHE/build-bullet" -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
  -DBUILD_BULLET3=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
freetype="$(fetch freetype)"
cmake_build "$freetype" "$CACHE/build-freetype" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# Header-only libraries come from the desktop's Debian packages; only their own folders are linked in, since
# the host's /usr/include would shadow emscripten's C library.
for h in glm nlohmann stb fast_float; do
  ln -sfn "/usr/include/$h" "$PREFIX/include/$h"
done
# Only the installed libraries and the build logs are kept.
rm -rf "$CACHE/src" "$CACHE/build-sdl2" "$CACHE/build-bullet" "$CACHE/build-freetype"
echo "$(($(date +%s) - start))" >"$CACHE/build-seconds"
touch "$CACHE/done"
echo "web setup: libraries built in $(cat "$CACHE/build-seconds") s" >&2
echo "$CACHE"
