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
# Exec takes the path as it stands unless it holds a character the Desktop Entry rules reserve
# (space, tab, newline, " ' \ > < ~ | & ; $ * ? # ( ) `): then it is quoted, with " ` $ \
# escaped inside the quotes. Anything else, letters of any script and "=" among them, stays bare:
# the generic mode of Debian's xdg-open (a window manager's session without a desktop
# environment: openbox, i3) takes Exec's first word as the program and knows no quoting, so it
# cannot start a quoted path. Nor a path holding "%", which the entry writes as "%%".
reserved=$' \t\n"\'\\><~|&;$*?#()`'
needs_quotes=false
for ((i = 0; i < ${#reserved}; i++)); do
  [[ "$program" == *"${reserved:i:1}"* ]] && needs_quotes=true
done
exec_path="$program"
if [ "$needs_quotes" = true ]; then
  exec_path="${exec_path//\\/\\\\}"
  for c in '"' '`' '$'; do
    exec_path="${exec_path//"$c"/\\$c}"
  done
  exec_path="\"$exec_path\""
fi
if [ "$needs_quotes" = true ] || [[ "$program" == *%* ]]; then
  echo "desktop-entry: \"$program\" holds a space, tab or newline, a % or one of \" ' \\ > < ~ | & ; \$ * ? # ( ) \`," \
       "which xdg-open cannot start on a window manager without a desktop environment (openbox, i3):" \
       "mivo: links open Mivo there only from a folder whose path holds none of them." >&2
fi
if ! printf '%s' "$program" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
  echo "desktop-entry: \"$program\" is not UTF-8 text, which a desktop entry must be:" \
       "no launcher starts Mivo from its entry there." >&2
fi
# Then escaped as a string value ("\\" for "\", "\n" for a newline) and for the field codes
# ("%%" for "%").
exec_path="${exec_path//\\/\\\\}"
exec_path="${exec_path//$'\n'/\\n}"
exec_path="${exec_path//%/%%}"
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
