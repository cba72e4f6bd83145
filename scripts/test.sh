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
# Give the window manager a moment to take the screen before windows appear.
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
cd "$1"
ctest --output-on-failure --timeout 300 -j"$(nproc)" "${@:2}"
INNER
chmod +x "$build/run-ctest.sh"

unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$build/run-ctest.sh" "$build" "$@"
