#!/usr/bin/env bash
# Checks the Debian packages that building, testing and running Sightline need, and installs the
# missing ones when it may (as root); otherwise it prints the one command that would.
#
# Usage: tools/deps.sh [--web] [--check | --list]
#   (no option)  install what is missing when root, else print the install line and fail
#   --web        also the web build's packages (make web, make web-test)
#   --check      only report; exit 1 when something is missing
#   --list       print the package list, one a line
# SIGHTLINE_EXTRA_DEPS="pkg ..." appends packages to the list (spaces or commas between names).
set -euo pipefail

# The one list. Keep it sorted by purpose; add a package on its own line.
PACKAGES=(
  # toolchain
  build-essential
  cmake
  pkg-config
  # libraries the engine links
  libsqlite3-dev
  nlohmann-json3-dev
  libglm-dev
  libcli11-dev
  libsdl2-dev
  libsdl2-ttf-dev
  libbullet-dev
  librecast-dev
  libbox2d-dev
  libgles-dev
  libegl-dev
  # tests and benchmarks
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  # running: software GL, the UI font, a virtual display for windowed runs without a screen
  libegl-mesa0
  libgl1-mesa-dri
  fonts-dejavu-core
  xvfb
  xauth
  # a key pressed in the window by the replay test (F5 saves the play)
  xdotool
  # tools/level-report
  python3
  # formatting and static checks
  clang-format
  clang-tidy
  # fuzzing (the fuzz preset): clang, libFuzzer and the sanitizer runtimes, and llvm for the
  # symbolizer that puts names on their stack traces
  clang
  libclang-rt-14-dev
  llvm
)

# The web build: the WebAssembly toolchain with the JS parser its optimiser loads, SQLite's source
# build (tclsh), the browser the tests drive, and node for the test's driver (npm comes with
# this machine's node; elsewhere Debian's npm package gives it).
web=""
WEB_PACKAGES=(
  emscripten
  node-acorn
  tcl8.6
  chromium
  nodejs
)
if [[ "${1:-}" == --web ]]; then
  PACKAGES+=("${WEB_PACKAGES[@]}")
  web=1
  shift
fi

if [[ -n "${SIGHTLINE_EXTRA_DEPS:-}" ]]; then
  read -r -a extra <<<"${SIGHTLINE_EXTRA_DEPS//,/ }"
  PACKAGES+=("${extra[@]}")
fi

say() { printf 'deps: %s\n' "$*" >&2; }

mode=install
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  --list)
    printf '%s\n' "${PACKAGES[@]}"
    exit 0
    ;;
  -h | --help)
    sed -n '2,10s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *)
    say "unknown option '$1' (expected --web, --check or --list)"
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  say "dpkg-query not found: this is not a Debian-based system, so the packages cannot be checked."
  say "Install the equivalents of: ${PACKAGES[*]}"
  exit 1
fi

# One dpkg-query call for the whole list; a package counts as present only when fully installed
# (not merely known, unpacked or left with its config files). Unknown names print nothing here.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! grep -qxF -- "$pkg" <<<"$installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

say "missing packages: ${missing[*]}"
if [[ "$mode" == check ]]; then
  exit 1
fi

if [[ "$(id -u)" != 0 ]]; then
  say "not running as root; install them with:"
  printf 'sudo apt-get install -y %s\n' "${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade, a second checkout) may hold the lock; wait for it.
apt_opts=(-o DPkg::Lock::Timeout=300 -o Acquire::Retries=3)

# A package without an install candidate means the package lists are missing (fresh image) or stale.
unknown_packages() {
  local pkg cand
  for pkg in "$@"; do
    cand=$(apt-cache policy -- "$pkg" 2>/dev/null | awk '/Candidate:/ { print $2 }')
    if [[ -z "$cand" || "$cand" == "(none)" ]]; then
      printf '%s\n' "$pkg"
    fi
  done
}

updated=0
apt_update() {
  say "apt-get update"
  apt-get "${apt_opts[@]}" update
  updated=1
}

if [[ -n "$(unknown_packages "${missing[@]}")" ]]; then
  apt_update
  mapfile -t unknown < <(unknown_packages "${missing[@]}")
  if ((${#unknown[@]} > 0)); then
    say "apt knows no package named: ${unknown[*]} (check the names in tools/deps.sh or SIGHTLINE_EXTRA_DEPS)"
    exit 1
  fi
fi

say "apt-get install -y ${missing[*]}"
if ! apt-get "${apt_opts[@]}" install -y "${missing[@]}"; then
  # Lists that name versions the mirror no longer has fail the download; refresh once and retry.
  if ((updated)); then
    exit 1
  fi
  apt_update
  apt-get "${apt_opts[@]}" install -y "${missing[@]}"
fi

# Check again: an install that "succeeded" but left a package half-configured must not pass.
exec bash "$0" ${web:+--web} --check
