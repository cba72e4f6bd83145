#!/usr/bin/env bash
# Builds and runs Mivo. Without a display it starts under a virtual one (xvfb-run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Only the application and what it links: tests and benchmarks wait for scripts/test.sh.
"$root/scripts/build.sh" release mivo
binary="$root/build/release/src/app/mivo"

# The desktop entry: Mivo in the applications menu and as the handler of "mivo:" links.
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
# Exec takes the path quoted, with the characters the quoting reserves escaped.
exec_path="$(printf '%s' "$binary" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')"
while IFS= read -r line; do
  case "$line" in
    Exec=*) printf 'Exec="%s" %%U\n' "$exec_path" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$root/resources/app.mivo.Mivo.desktop" >"$data/applications/app.mivo.Mivo.desktop"
cp "$root/resources/icons/app.mivo.Mivo.svg" "$data/icons/hicolor/scalable/apps/app.mivo.Mivo.svg"
xdg-mime default app.mivo.Mivo.desktop x-scheme-handler/mivo || echo "run: xdg-mime could not make Mivo the handler of mivo: links"
update-desktop-database -q "$data/applications" || true
if [ -z "${DISPLAY:-}" ]; then
  echo "DISPLAY is not set: starting Mivo on a virtual X display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$binary" "$@"
fi
exec "$binary" "$@"
