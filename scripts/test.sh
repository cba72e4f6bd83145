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
# On a machine of fewer than four cores, twice as many tests as cores run at once: most system
# tests spend their time waiting on a server, a child or a bounded time-out, so a core per test
# leaves two cores idle much of the run (twice the tests cut the run by a third there). Larger
# machines keep a test per core: more at once loads them past what the daemons' start-ups allow.
cores="$(nproc)"
exec ctest --output-on-failure --timeout 300 -j"$((cores < 4 ? 2 * cores : cores))" "$@"
