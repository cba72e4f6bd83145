#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build/fuzz) and runs each for the given seconds
# (default 60). Findings land in build/fuzz/findings; each target's corpus grows in
# build/fuzz/corpus/<target>, seeded from fuzz/corpus/<name>; fuzz/<name>.options holds more
# libFuzzer flags for a target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/setup.sh"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

build="$root/build/fuzz"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMIVO_BUILD_FUZZERS=ON -DMIVO_BUILD_TESTS=OFF -DMIVO_BUILD_BENCHMARKS=OFF >/dev/null
fi

# Every target named <name>_fuzzer in fuzz/, built alone: nothing else of the tree is needed.
mapfile -t targets < <(sed -n 's/^add_executable(\([a-z_]*_fuzzer\) .*/\1/p' "$root/fuzz/CMakeLists.txt")
cmake --build "$build" --target "${targets[@]}" -- -j"$(nproc)"

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  name="${target%_fuzzer}"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  dictionary=()
  [ -f "$root/fuzz/$name.dict" ] && dictionary=(-dict="$root/fuzz/$name.dict")
  options=()
  [ -f "$root/fuzz/$name.options" ] && read -r -a options < "$root/fuzz/$name.options"
  echo "== $target for ${seconds} s"
  "$build/fuzz/$target" "${dictionary[@]}" "${options[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$build/findings/$name-" "$corpus" "${seeds[@]}"
done
