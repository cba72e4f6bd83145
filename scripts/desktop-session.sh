#!/usr/bin/env bash
# Runs a command on the current X display with openbox managing it, once openbox says what it
# supports (a busy machine may take seconds), and stops openbox afterwards.
# Usage: desktop-session.sh command [argument...]
set -euo pipefail
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
for _ in $(seq 300); do xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break; sleep 0.1; done
"$@"
