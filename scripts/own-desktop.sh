#!/usr/bin/env bash
# Runs one command on a desktop of its own: a fresh Xvfb display, openbox managing it
# (scripts/desktop-session.sh), a private D-Bus session bus and fresh XDG folders, all gone when
# the command ends. Every system test process runs under it (the system test programs' launcher),
# so tests that take the focus, grab the keyboard, capture the screen, own a bus name or switch
# the desktop never see each other. Listing a program's tests needs no desktop.
# Usage: own-desktop.sh command [argument...]
set -uo pipefail
for argument in "$@"; do
  if [ "$argument" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done
root="$(cd "$(dirname "$0")/.." && pwd)"

folder="$(mktemp -d "${TMPDIR:-/tmp}/mivo-desktop.XXXXXX")"
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$folder"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# Xvfb picks a display no other server holds and writes its number once it accepts clients.
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
xvfb=$!
if ! read -r -t 60 number <"$folder/display" || [ -z "$number" ]; then
  echo "own-desktop.sh: Xvfb did not start" >&2
  cat "$folder/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -m 700 "$folder/runtime"
mkdir "$folder/config" "$folder/data" "$folder/cache"
export XDG_RUNTIME_DIR="$folder/runtime" XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/data" XDG_CACHE_HOME="$folder/cache"

dbus-run-session -- "$root/scripts/desktop-session.sh" "$@"
