#!/usr/bin/env bash
# Builds the player's libraries for WebAssembly from Debian's source packages, once, into a
# cache folder: each source pinned to one version and checked against its SHA-256 before it
# is unpacked. Emscripten's own ports download at first use, so none is used.
#
#   web/deps.sh [CACHE]      (default: build/web-deps)
#
# The result is CACHE/prefix (include/, lib/, lib/cmake) for the web preset.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
cache="$(realpath -m "${1:-$here/../build/web-deps}")"
prefix="$cache/prefix"
jobs="${TERRACE_JOBS:-$(nproc)}"

# name  source-package  version  original tarball  sha256
SOURCES=(
  "zlib zlib 1:1.2.13.dfsg-1 zlib_1.2.13.dfsg.orig.tar.bz2 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1"
  "libpng libpng1.6 1.6.39-2+deb12u5 libpng1.6_1.6.39.orig.tar.gz a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441"
  "libjpeg libjpeg-turbo 1:2.1.5-2 libjpeg-turbo_2.1.5.orig.tar.gz 254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c"
  "freetype freetype 2.12.1+dfsg-5+deb12u4 freetype_2.12.1+dfsg.orig.tar.xz 7dedb6b9adf331559daea614a83b8de42a753e685ec8e1c4bdb4529eb880b0d1"
  "bullet bullet 3.24+dfsg-2 bullet_3.24+dfsg.orig.tar.xz 43c1edae2024ba18bb5d7bfd3bb2394b066a79151a29789504a2d8efcdc333d7"
  "simdjson simdjson 3.0.1-1 simdjson_3.0.1.orig.tar.gz 156b1bc5eb0561b2bd166b46d191fd3d95a3e709cc63761477d3b7aec2b6e9ed"
  "pugixml pugixml 1.13-0.2 pugixml_1.13.orig.tar.gz 5c5ad5d7caeb791420408042a7d88c2c6180781bf218feca259fd9d840a888e1"
  "fmt fmtlib 9.1.0+ds1-2 fmtlib_9.1.0+ds1.orig.tar.gz 84ce1c2d0be3a9863935137969dcec6970125caac032f82474640bfc81463583"
  "glm glm 0.9.9.8+ds-6 glm_0.9.9.8+ds.orig.tar.xz 0e678af38374a9d49dbd19f206bbc31564ddcd91449fe48ea8967a51ab3ccd69"
  "sdl2 libsdl2 2.26.5+dfsg-1 libsdl2_2.26.5+dfsg.orig.tar.gz b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3"
)

command -v emcmake >/dev/null || { echo "web/deps.sh: emscripten is not installed (./dev setup-web)" >&2; exit 1; }
mkdir -p "$cache/downloads" "$cache/src" "$cache/build" "$prefix"

# Debian's source index in a private apt state, so the machine's own sources stay untouched.
apt_dir="$cache/apt"
apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
          -o "Dir::State::Lists=$apt_dir/lists")
fetch() {  # package version tarball
  local package="$1" version="$2" tarball="$3"
  [[ -f "$cache/downloads/$tarball" ]] && return 0
  if [[ ! -f "$apt_dir/updated" ]]; then
    mkdir -p "$apt_dir/lists/partial"
    echo "deb-src http://deb.debian.org/debian bookworm main" > "$apt_dir/sources.list"
    echo "deb-src http://deb.debian.org/debian-security bookworm-security main" >> "$apt_dir/sources.list"
    echo "deb-src http://deb.debian.org/debian bookworm-updates main" >> "$apt_dir/sources.list"
    apt-get "${apt_opts[@]}" update -qq
    touch "$apt_dir/updated"
  fi
  (cd "$cache/downloads" && apt-get "${apt_opts[@]}" source --download-only -qq "$package=$version" 2>&1 |
     grep -v "unsandboxed" || true)
  [[ -f "$cache/downloads/$tarball" ]] || { echo "web/deps.sh: $package $version gave no $tarball" >&2; exit 1; }
}

unpack() {  # name tarball sha256 -> prints the source folder
  local name="$1" tarball="$2" sum="$3" dir="$cache/src/$1"
  if ! echo "$sum  $cache/downloads/$tarball" | sha256sum --check --status; then
    echo "web/deps.sh: $tarball does not match its pinned checksum" >&2; exit 1
  fi
  if [[ ! -d "$dir" ]]; then
    mkdir -p "$dir.tmp" && tar -xf "$cache/downloads/$tarball" -C "$dir.tmp" --strip-components=1 && mv "$dir.tmp" "$dir"
  fi
  echo "$dir"
}

cmake_build() {  # name source [cmake options...]
  local name="$1" src="$2"; shift 2
  local out="$cache/build/$name"
  emcmake cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" > "$out.log" 2>&1 || { tail -30 "$out.log" >&2; exit 1; }
  cmake --build "$out" -j "$jobs" ${TARGET:+--target $TARGET} >> "$out.log" 2>&1 || { tail -30 "$out.log" >&2; exit 1; }
  [[ -n "${TARGET:-}" ]] && return 0
  cmake --install "$out" >> "$out.log" 2>&1 || { tail -30 "$out.log" >&2; exit 1; }
}

build_one() {  # name src
  local name="$1" src="$2"
  case "$name" in
    zlib)     # Its CMake file always makes a shared library from files Debian's tarball drops.
              local out="$cache/build/zlib"; mkdir -p "$out" "$prefix/lib" "$prefix/include"
              (cd "$out" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
                   inffast inflate inftrees trees uncompr zutil; do
                 emcc -O2 -DZ_HAVE_UNISTD_H -c "$src/$c.c" -o "$c.o" >> "$out.log" 2>&1 || { tail -20 "$out.log" >&2; exit 1; }
               done && emar rcs "$prefix/lib/libz.a" ./*.o) || exit 1
              cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/" ;;
    libpng)   cmake_build libpng "$src" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
                -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" ;;
    libjpeg)  # The libraries only (its tools do not link for the web); its size checks fail under
              # the cross compiler, so wasm32's sizes are given.
              TARGET="jpeg-static turbojpeg-static" cmake_build libjpeg "$src" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
                -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
              mkdir -p "$prefix/lib" "$prefix/include"
              cp "$cache/build/libjpeg/libjpeg.a" "$cache/build/libjpeg/libturbojpeg.a" "$prefix/lib/"
              cp "$cache/build/libjpeg/jconfig.h" "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$src/turbojpeg.h" "$prefix/include/" ;;
    freetype) cmake_build freetype "$src" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
                -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix" \
                -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" ;;
    bullet)   cmake_build bullet "$src" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_EXTRAS=OFF \
                -DBUILD_UNIT_TESTS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
                -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF ;;
    simdjson) cmake_build simdjson "$src" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=OFF ;;
    pugixml)  cmake_build pugixml "$src" -DPUGIXML_BUILD_TESTS=OFF ;;
    fmt)      cmake_build fmt "$src" -DFMT_TEST=OFF -DFMT_DOC=OFF ;;
    glm)      mkdir -p "$prefix/include" && rm -rf "$prefix/include/glm" && cp -r "$src/glm" "$prefix/include/glm" ;;
    sdl2)     cmake_build sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF ;;
  esac
}

for entry in "${SOURCES[@]}"; do
  read -r name package version tarball sum <<< "$entry"
  stamp="$cache/build/$name.${version//:/_}.done"
  [[ -f "$stamp" ]] && continue
  echo "web/deps.sh: $name ($package $version)"
  fetch "$package" "$version" "$tarball"
  src="$(unpack "$name" "$tarball" "$sum")"
  build_one "$name" "$src"
  touch "$stamp"
done
echo "web/deps.sh: libraries in $prefix"
