#!/usr/bin/env bash
# Writes cmake/mivo_start_order.txt, the functions of Mivo that a start runs, which the release
# build lays out together at the front of the program text (src/app/CMakeLists.txt). The
# workload is the start benchmark's (bench/app): 500 hotkey rules and the window, armed, then
# 30 s untouched, under Callgrind on a virtual display with openbox and a private session bus.
# Run it again after large changes to what a start does; a stale list costs memory, never
# correctness.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" release mivo app_benchmarks
build="$root/build/release"
profiles="$(mktemp -d)"
trap 'rm -rf "$profiles"' EXIT

cat > "$profiles/run.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
# Mivo runs some 50 times slower under Callgrind; the benchmark waits up to 60 s for arming.
valgrind --tool=callgrind --trace-children=yes --demangle=no --dump-instr=no \
  --callgrind-out-file="$1/callgrind.%p" "$2" --benchmark_filter='^BM_IdleAfterArming/1/500/' >/dev/null 2>&1
INNER
chmod +x "$profiles/run.sh"
unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$root/scripts/desktop-session.sh" "$profiles/run.sh" "$profiles" "$build/bench/app/app_benchmarks"

# The profile of Mivo itself (not the benchmark's, nor the `mivo` command's, which executes the
# application's program in its place): every function of the program that ran.
# Names are defined once as "fn=(id) name" (or cfn=) and referred to as "(id)" later.
profile="$(grep -l "^cmd: *$build/libexec/mivo/mivo_application\$" "$profiles"/callgrind.* | head -n 1)"
[ -n "$profile" ] || { echo "start-order: no profile of mivo was written" >&2; exit 1; }
awk -v program="$build/libexec/mivo/mivo_application" '
  match($0, /^(c?ob|c?fn)=\([0-9]+\)/) {
    kind = substr($0, 1, index($0, "=") - 1)
    id = substr($0, index($0, "(") + 1, index($0, ")") - index($0, "(") - 1)
    name = substr($0, index($0, ")") + 2)
    if (kind ~ /ob$/) { if (name != "") objects[id] = name; if (kind == "ob") object = objects[id] }
    else { if (name != "") functions[id] = name; if (kind == "fn" && object == program) ran[functions[id]] = 1 }
  }
  END { for (f in ran) print f }' "$profile" |
  sed -e "s/'[0-9]*\$//" | grep -v -e '^(below main)$' -e '^0x' | LC_ALL=C sort -u > "$root/cmake/mivo_start_order.txt"
echo "start-order: $(wc -l < "$root/cmake/mivo_start_order.txt") functions in cmake/mivo_start_order.txt"
