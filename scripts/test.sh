#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test tier. System tests get their own
# X server (Xvfb) with openbox and a private D-Bus session; ui tests run offscreen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" debug
build="$root/build/debug"

cat > "$build/run-ctest.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
# Give the window manager time to take the screen before windows appear: until it says what it
# supports (a busy machine may take seconds).
for _ in $(seq 300); do xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break; sleep 0.1; done
cd "$1"
ctest --output-on-failure --timeout 300 -j"$(nproc)" "${@:2}"
INNER
chmod +x "$build/run-ctest.sh"

unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$build/run-ctest.sh" "$build" "$@"
