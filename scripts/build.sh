#!/usr/bin/env bash
# Configures and builds into build/<type> (debug: with AddressSanitizer and UBSan).
# Usage: build.sh [debug|release] [target...]; without targets everything is built.
# MIVO_JOBS sets the number of parallel compile jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
type="${1:-debug}"
targets=("${@:2}")
"$root/scripts/setup.sh"

# A fresh clone in another folder reuses the compiler cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

build="$root/build/$type"
# In the debug build (the one the tests use) a compiler warning fails the build (GCC here; the
# fuzz build's clang keeps to none as well). The optimised build keeps warnings as warnings:
# GCC 12 reports -Wmaybe-uninitialized at -O2 on std::optional<QString> members it cannot see
# through, which must not stop scripts/run.sh.
if [ "$type" = "debug" ]; then
  # The benchmarks are built where they are run: in the optimised build.
  flags=(-DCMAKE_BUILD_TYPE=Debug -DMIVO_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DMIVO_BUILD_BENCHMARKS=OFF)
  werror=ON
else
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVO_SANITIZE=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF)
  werror=OFF
  # The optimised build is the one scripts/package.sh packages: it compiles and links with
  # Debian's hardening flags as dpkg-buildflags gives them (stack protector, fortified functions,
  # format checks, read-only relocations bound at start; GCC makes PIE by default), without its
  # maps of this folder's path, which would keep the compiler cache from sharing objects between
  # checkouts.
  buildflags() {
    DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath" dpkg-buildflags --get "$1"
  }
  compile="$(buildflags CPPFLAGS) $(buildflags CXXFLAGS)"
  link="$(buildflags LDFLAGS)"
  flags+=("-DCMAKE_CXX_FLAGS=$compile" "-DCMAKE_EXE_LINKER_FLAGS=$link" "-DCMAKE_SHARED_LINKER_FLAGS=$link"
          "-DCMAKE_MODULE_LINKER_FLAGS=$link")
fi
# Configured anew when the build's settings differ from those it was configured with.
configured() {
  grep -qxF "CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=$werror" "$build/CMakeCache.txt" &&
    { [ -z "${compile:-}" ] || grep -qxF "CMAKE_CXX_FLAGS:STRING=$compile" "$build/CMakeCache.txt"; }
}
if [ ! -f "$build/build.ninja" ] || ! configured; then
  cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null
fi
target_flags=()
if [ "${#targets[@]}" -gt 0 ]; then
  target_flags=(--target "${targets[@]}")
fi
cmake --build "$build" "${target_flags[@]}" -- -j"${MIVO_JOBS:-$(nproc)}"
