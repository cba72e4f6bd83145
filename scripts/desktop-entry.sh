#!/usr/bin/env bash
# Installs the per-user desktop entry app.mivo.Mivo.desktop (with the icon) for the program
# at PROGRAM: Mivo in the applications menu and the handler of "mivo:" links. scripts/run.sh
# calls it for the built program.
# Usage: desktop-entry.sh PROGRAM
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$1"

data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
# Exec takes the path as it stands where it holds only plain characters (those that launch at
# login writes bare too): the generic mode of Debian's xdg-open (a window manager's session
# without a desktop environment) takes Exec's first word as the program and knows no quoting.
# Any other path is quoted as the Desktop Entry rules say, with the characters the quoting
# reserves escaped; that xdg-open cannot start a program from such a path (a space in it).
if printf '%s' "$program" | LC_ALL=C grep -q '^[A-Za-z0-9/._+,:@-]*$'; then
  exec_path="$program"
else
  exec_path="\"$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g')\""
  echo "desktop-entry: \"$program\" needs quoting in the desktop entry, which xdg-open outside a desktop" \
       "environment cannot run: mivo: links open Mivo there only from a path without spaces." >&2
fi
# Then escaped as a string value ("\\" for "\") and for the field codes ("%%" for "%").
exec_path="$(printf '%s' "$exec_path" | sed -e 's/\\/\\\\/g' -e 's/%/%%/g')"
while IFS= read -r line; do
  case "$line" in
    Exec=*) printf 'Exec=%s %%U\n' "$exec_path" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$root/resources/app.mivo.Mivo.desktop" >"$data/applications/app.mivo.Mivo.desktop"
cp "$root/resources/icons/app.mivo.Mivo.svg" "$data/icons/hicolor/scalable/apps/app.mivo.Mivo.svg"
xdg-mime default app.mivo.Mivo.desktop x-scheme-handler/mivo ||
  echo "desktop-entry: xdg-mime could not make Mivo the handler of mivo: links" >&2
update-desktop-database -q "$data/applications" || true
