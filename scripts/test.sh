#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test tier side by side. Each system test
# process gets a desktop of its own (scripts/own-desktop.sh: an Xvfb display, openbox, a private
# D-Bus session and XDG folders); ui tests draw offscreen; no test sees the display or the session
# bus of whoever runs this.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" debug
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
cd "$root/build/debug"
exec ctest --output-on-failure --timeout 300 -j"$(nproc)" "$@"
