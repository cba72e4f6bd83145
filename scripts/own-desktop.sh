#!/usr/bin/env bash
# Runs one command on a desktop of its own: a fresh Xvfb display, openbox managing it
# (scripts/desktop-session.sh), a private D-Bus session bus and fresh XDG folders, all gone when
# the command ends. Every system test process runs under it (the system test programs' launcher),
# so tests that take the focus, grab the keyboard, capture the screen, own a bus name or switch
# the desktop never see each other. The bus starts no service the machine has installed (a
# notification daemon, a portal, an input method): it offers only what a test starts on it, so
# a developer's desktop runs the tests as a bare machine does. Listing a program's tests needs
# no desktop.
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

# The session bus of the distribution's configuration, without its service folders: one folder
# of its own, empty, in their place.
mkdir "$folder/services"
cat >"$folder/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$folder/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_incoming_unix_fds">250000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_outgoing_unix_fds">250000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
EOF

dbus-run-session --config-file="$folder/session.conf" -- "$root/scripts/desktop-session.sh" "$@"
