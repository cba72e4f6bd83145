#!/usr/bin/env bash
# Runs a command on the current X display with openbox managing it, once openbox says what it
# supports (a busy machine may take seconds), and stops openbox afterwards.
# Usage: desktop-session.sh command [argument...]
set -euo pipefail
# The root window's properties, printed now and at each change (a line per property), are
# watched before openbox starts, so that its announcement cannot come between.
coproc spy { exec stdbuf -oL xprop -root -spy 2>/dev/null; }
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
ready=false
while IFS= read -r -t 60 line <&"${spy[0]}"; do
  case "$line" in
  _NET_SUPPORTED*_NET_ACTIVE_WINDOW*)
    ready=true
    break
    ;;
  esac
done
kill "$spy_PID" 2>/dev/null || true
if [ "$ready" != true ]; then
  echo "desktop-session.sh: openbox did not say what it supports within a minute" >&2
  exit 1
fi
"$@"
