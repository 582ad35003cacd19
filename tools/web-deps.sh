#!/usr/bin/env bash
# Builds the C and C++ libraries the web build links, for WebAssembly, from Debian's source
# packages: SDL2, SDL2_ttf with FreeType, Bullet, Box2D and SQLite. Sources and the installed
# libraries stay under build/web-deps/ (never in the repository); a library already built is
# not built again.
#
# Usage: tools/web-deps.sh [--clean]
#   --clean   forget what was built and start again
# Needs the web toolchain (tools/deps.sh --web) and Debian's tcl8.6 (SQLite's source makes
# its single-file form with tclsh).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/build/web-deps"
src="$deps/src"
prefix="$deps/prefix"
apt_dir="$deps/apt"
jobs=${JOBS:-4}
# The game's analytics and network checks run on worker threads, so every library is built for
# shared memory (-pthread); wasm-ld refuses to mix objects built with and without it.
export CFLAGS="-O2 -pthread" CXXFLAGS="-O2 -pthread"

say() { printf 'web-deps: %s\n' "$*" >&2; }

if [[ "${1:-}" == --clean ]]; then
  rm -rf "$deps"
  shift
fi
if [[ $# -gt 0 ]]; then
  say "unknown option '$1' (expected --clean)"
  exit 2
fi

for tool in emcc emcmake emmake emar apt-get dpkg-source tclsh; do
  command -v "$tool" >/dev/null || {
    say "'$tool' not found: run 'tools/deps.sh --web' first"
    exit 1
  }
done
# The optimiser of Debian's emscripten loads Debian's acorn, which node does not look for by
# itself.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

mkdir -p "$src" "$prefix/lib" "$prefix/include" "$apt_dir/lists/partial" "$apt_dir/archives/partial"

# Source package lists of their own: the system's sources entries with their type changed, so
# the machine's apt configuration is left as it was.
sources_list="$apt_dir/sources.list"
sources_file=""
for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources; do
  [[ -f "$f" ]] && { sources_file=$f; break; }
done
if [[ -n "$sources_file" ]]; then
  sed -e 's/^Types:.*/Types: deb-src/' "$sources_file" >"$apt_dir/sources.sources"
  apt_src=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache::archives=$apt_dir/archives")
  : >"$sources_list"
elif [[ -f /etc/apt/sources.list ]]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$sources_list"
  apt_src=(-o "Dir::Etc::sourcelist=$sources_list" -o "Dir::Etc::sourceparts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::archives=$apt_dir/archives")
else
  say "no apt sources entry found to derive a deb-src entry from"
  exit 1
fi

updated=0
fetch() { # fetch PACKAGE: unpacks Debian's source of PACKAGE under build/web-deps/src
  local pkg=$1
  if compgen -G "$src/$pkg-[0-9]*/" >/dev/null; then return 0; fi
  if ((!updated)); then
    say "apt-get update (source lists under build/web-deps/apt)"
    apt-get "${apt_src[@]}" -o Acquire::Retries=3 update >/dev/null
    updated=1
  fi
  say "apt-get source $pkg"
  (cd "$src" && apt-get "${apt_src[@]}" -o Acquire::Retries=3 source "$pkg" >"$deps/$pkg.fetch.log" 2>&1) || {
    say "apt-get source $pkg failed; see $deps/$pkg.fetch.log"
    exit 1
  }
}

dir_of() { # dir_of PACKAGE-PREFIX: the unpacked source folder
  local d
  for d in "$src/$1"-[0-9]*/; do
    [[ -d "$d" ]] && { printf '%s\n' "${d%/}"; return 0; }
  done
  say "no unpacked source for $1 under $src"
  exit 1
}

built() { [[ -f "$deps/$1.done" ]]; }
mark() { touch "$deps/$1.done"; }

step() { # step NAME: times one library
  say "building $1"
  step_start=$SECONDS
}
done_step() {
  say "$1 built in $((SECONDS - step_start))s"
  mark "$1"
}

cmake_lib() { # cmake_lib NAME SOURCE_DIR CMAKE_ARGS...
  local name=$1 dir=$2
  shift 2
  rm -rf "$deps/build-$name"
  emcmake cmake -S "$dir" -B "$deps/build-$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/$name.log" 2>&1 || {
    say "$name: configure failed; see $deps/$name.log"
    exit 1
  }
  emmake cmake --build "$deps/build-$name" -j"$jobs" >>"$deps/$name.log" 2>&1 &&
    cmake --install "$deps/build-$name" >>"$deps/$name.log" 2>&1 || {
    say "$name: build failed; see $deps/$name.log"
    exit 1
  }
}

total_start=$SECONDS
for pkg in libsdl2 libsdl2-ttf freetype bullet box2d sqlite3; do fetch "$pkg"; done

if ! built sdl2; then
  step sdl2
  cmake_lib sdl2 "$(dir_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  done_step sdl2
fi

if ! built freetype; then
  step freetype
  # Only what TrueType glyphs need: no compressed fonts, no PNG bitmaps, no shaping library.
  cmake_lib freetype "$(dir_of freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  done_step freetype
fi

if ! built sdl2-ttf; then
  step sdl2-ttf
  cmake_lib sdl2-ttf "$(dir_of libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
    -Dfreetype_DIR="$prefix/lib/cmake/freetype"
  done_step sdl2-ttf
fi

if ! built bullet; then
  step bullet
  cmake_lib bullet "$(dir_of bullet)" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF
  done_step bullet
fi

if ! built box2d; then
  step box2d
  cmake_lib box2d "$(dir_of box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  done_step box2d
fi

if ! built sqlite3; then
  step sqlite3
  dir=$(dir_of sqlite3)
  # Debian ships the full tree; its own build makes the single-file source with the host's
  # compiler and tclsh, which is then compiled for the web.
  if [[ ! -f "$deps/build-sqlite3/sqlite3.c" ]]; then
    rm -rf "$deps/build-sqlite3"
    mkdir -p "$deps/build-sqlite3"
    (cd "$deps/build-sqlite3" && "$dir/configure" --disable-tcl >"$deps/sqlite3.log" 2>&1 &&
      make sqlite3.c >>"$deps/sqlite3.log" 2>&1) || {
      say "sqlite3: making sqlite3.c failed; see $deps/sqlite3.log"
      exit 1
    }
  fi
  (cd "$deps/build-sqlite3" &&
    emcc -O2 -pthread -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_DEPRECATED -c sqlite3.c -o sqlite3.o &&
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$prefix/include/") \
    >>"$deps/sqlite3.log" 2>&1 || {
    say "sqlite3: build failed; see $deps/sqlite3.log"
    exit 1
  }
  done_step sqlite3
fi

# The header-only libraries are the Debian packages the desktop build uses (tools/deps.sh); only
# their own folders go on the web include path, never the host's /usr/include.
for h in glm nlohmann CLI; do
  [[ -d "/usr/include/$h" ]] || {
    say "/usr/include/$h missing: run tools/deps.sh (libglm-dev, nlohmann-json3-dev, libcli11-dev)"
    exit 1
  }
  ln -sfn "/usr/include/$h" "$prefix/include/$h"
done

say "all libraries in $prefix ($((SECONDS - total_start))s this run)"
