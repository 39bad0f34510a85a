#!/usr/bin/env bash
# Builds the web version into BUILD/web: the libraries (cached, tools/web/build-libs.sh), the
# program with emscripten (BUILD/web/game) and the folder to serve (BUILD/web/site).
#   tools/web/build.sh BUILD JOBS     (the desktop build in BUILD has made the packages)
set -euo pipefail
build=$(realpath -m "$1")
jobs=${2:-4}
root=$(cd "$(dirname "$0")/../.." && pwd)
web="$build/web"
# Debian's emscripten and Node 20: the compiler's own scripts need these.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
bash "$root/tools/web/build-libs.sh" "$web/libs" "$jobs"
# The page's own resources and the bundles that follow it (tools/web/first-load.txt).
python3 "$root/tools/web/split-assets.py" "$root/assets" "$root/tools/web/first-load.txt" "$web/assets" \
  --texts "$root/content" "$root/assets" "$root/src" "$root/engine" "$root/app" --jobs "$jobs"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$web/game/build.ninja" ] ||
  ! grep -qxF "PETALUNE_WEB_ASSETS:PATH=$web/assets/first" "$web/game/CMakeCache.txt"; then
  emcmake cmake -S "$root" -B "$web/game" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DPETALUNE_WEB_LIBS="$web/libs/prefix" -DPETALUNE_WEB_PACKAGES="$build/packages" \
    -DPETALUNE_WEB_ASSETS="$web/assets/first" >/dev/null
fi
cmake --build "$web/game" -j "$jobs"
python3 "$root/tools/web/make-site.py" "$web/game/app" "$root/engine/platform/web" "$web/site" "$web/assets/late"
