#!/usr/bin/env bash
# Builds the C libraries of the web version from Debian's own source packages with emscripten,
# into OUT/prefix. Emscripten's packaged ports cannot be used: their cache is frozen.
# Rebuilt only when this recipe (or the emscripten version) changes: OUT/stamp records both.
#   tools/web/build-libs.sh OUT [JOBS]
set -euo pipefail
out=$(realpath -m "$1")
jobs=${2:-4}
here=$(cd "$(dirname "$0")" && pwd)
# The whole version text is read: a reader that stops early (head) makes emcc fail on a broken pipe.
emver=$(emcc --version)
recipe=$( (cat "$0" "$here/emulator.sh"; printf '%s\n' "${emver%%$'\n'*}") | sha256sum | cut -c1-16)
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$recipe" ]; then exit 0; fi

# The Debian source packages, the libraries they give and the archive names.
packages=(zlib freetype libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer sqlite3 xz-utils)

echo "web libraries: building from Debian sources into $out (recipe $recipe)"
rm -rf "$out"
mkdir -p "$out/src" "$out/prefix"
prefix="$out/prefix"
cd "$out/src"
apt-get source --download-only "${packages[@]}" >"$out/download.log" 2>&1 || {
  cat "$out/download.log" >&2
  echo "apt-get source failed: are deb-src lines for this suite configured? (tools/install-deps.sh adds them)" >&2
  exit 1
}
for dsc in *.dsc; do dpkg-source -x --no-check "$dsc" >/dev/null; done

# Emscripten's node wrapper passes --experimental-wasm-threads, which Node 20 refuses: every
# try_run of a configure check would fail without a plain emulator.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
export CFLAGS="-O2"
cmake_lib() {  # cmake_lib SOURCE_DIR [cmake options...]
  local src=$1; shift
  local name; name=$(basename "$src")
  echo "  $name"
  emcmake cmake -S "$src" -B "$out/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/emulator.sh" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$out/build-$name.log" 2>&1 &&
    cmake --build "$out/build/$name" -j "$jobs" >>"$out/build-$name.log" 2>&1 &&
    cmake --install "$out/build/$name" >>"$out/build-$name.log" 2>&1 || {
    tail -40 "$out/build-$name.log" >&2
    echo "web libraries: $name failed (log: $out/build-$name.log)" >&2
    exit 1
  }
}

# zlib: its own configure, run through emconfigure.
(
  cd zlib-*/
  echo "  zlib"
  emconfigure ./configure --static --prefix="$prefix" >"$out/build-zlib.log" 2>&1
  emmake make -j "$jobs" libz.a >>"$out/build-zlib.log" 2>&1
  emmake make install >>"$out/build-zlib.log" 2>&1
) || { tail -40 "$out/build-zlib.log" >&2; exit 1; }

cmake_lib "$(ls -d freetype-*/)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix"
# SDL2's emscripten backend, without threads (the page runs on one thread).
cmake_lib "$(ls -d libsdl2-2*/)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF
sdlcmake="$prefix/lib/cmake/SDL2"
# Pictures through stb_image (PNG and JPEG), PNG saving through the built-in miniz.
cmake_lib "$(ls -d libsdl2-image-*/)" -DSDL2_DIR="$sdlcmake" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
  -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_BMP=ON
cmake_lib "$(ls -d libsdl2-ttf-*/)" -DSDL2_DIR="$sdlcmake" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=OFF -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"
# Sounds are WAVE and Ogg Vorbis; Vorbis through the decoder SDL_mixer carries (stb_vorbis).
cmake_lib "$(ls -d libsdl2-mixer-*/)" -DSDL2_DIR="$sdlcmake" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
# liblzma: the byte order cannot be probed when cross compiling; no symlinks for the tools.
cmake_lib "$(ls -d xz-utils-*/)" -DCMAKE_C_BYTE_ORDER=LITTLE_ENDIAN -DCREATE_XZ_SYMLINKS=OFF \
  -DCREATE_LZMA_SYMLINKS=OFF -DENABLE_THREADS=OFF

# SQLite: the single-file amalgamation is made by a host configure, then compiled with emcc.
# One page holds the database: exclusive locking lets its WAL journal live without shared memory.
(
  cd sqlite3-*/
  echo "  sqlite3"
  mkdir -p host && cd host
  ../configure --disable-tcl >"$out/build-sqlite3.log" 2>&1
  make sqlite3.c >>"$out/build-sqlite3.log" 2>&1
  emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_DEFAULT_LOCKING_MODE=1 >>"$out/build-sqlite3.log" 2>&1
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
) || { tail -40 "$out/build-sqlite3.log" >&2; exit 1; }

rm -rf "$out/build" "$out/src"
echo "$recipe" >"$out/stamp"
echo "web libraries: done"
