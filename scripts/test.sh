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
# More tests than cores run at once: most system tests spend their time waiting on a server, a
# child or a bounded time-out, so a core per test leaves the cores idle much of the run (on two
# cores, twice the tests cut the run by a third). The extra is capped at four, for the memory
# that sanitized tests take.
cores="$(nproc)"
exec ctest --output-on-failure --timeout 300 -j"$((cores + (cores < 4 ? cores : 4)))" "$@"
