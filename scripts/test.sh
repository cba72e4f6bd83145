#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test tier. System tests get their own
# X server (Xvfb) with openbox and a private D-Bus session; ui tests run offscreen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" debug
build="$root/build/debug"

# The system tests' desktop: openbox on the display xvfb-run gives (scripts/desktop-session.sh).
session="$(printf '%q' "$root/scripts/desktop-session.sh")"
cat > "$build/run-ctest.sh" <<INNER
#!/usr/bin/env bash
set -euo pipefail
cd "\$1"
exec $session ctest --output-on-failure --timeout 300 -j"\$(nproc)" "\${@:2}"
INNER
chmod +x "$build/run-ctest.sh"

unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$build/run-ctest.sh" "$build" "$@"
