#!/usr/bin/env bash
# Builds and runs Mivo. Without a display it starts under a virtual one (xvfb-run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Only the application and what it links: tests and benchmarks wait for scripts/test.sh.
"$root/scripts/build.sh" release mivo
binary="$root/build/release/src/app/mivo"

# The desktop entry: Mivo in the applications menu and as the handler of "mivo:" links.
"$root/scripts/desktop-entry.sh" "$binary"
if [ -z "${DISPLAY:-}" ]; then
  echo "DISPLAY is not set: starting Mivo on a virtual X display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$binary" "$@"
fi
exec "$binary" "$@"
