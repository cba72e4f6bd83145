#!/usr/bin/env bash
# The per-user desktop entry (scripts/desktop-entry.sh) starts its program with a mivo: link
# through the distribution's xdg-open in its generic mode, as on openbox or i3 (no desktop
# environment named), and through GLib's launcher, which reads Exec by the Desktop Entry
# rules. A stand-in program records the arguments it was started with.
# Runs on a desktop of its own (scripts/own-desktop.sh): fresh XDG folders.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/mivo-entry.XXXXXX")"
trap 'rm -rf "$work"' EXIT
link='mivo:import?url=https%3A%2F%2Fexample.com%2Frules.json&x=1'
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Installs the entry for a stand-in at "$1/mivo", which writes its arguments to "$1/started".
install_stand_in() {
  mkdir -p "$1"
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"$(dirname "$0")/started"\n' >"$1/mivo"
  chmod +x "$1/mivo"
  "$root/scripts/desktop-entry.sh" "$1/mivo" 2>"$work/entry.err" || fail "desktop-entry.sh failed: $(cat "$work/entry.err")"
}

# Waits (at most 10 s) for the stand-in in "$1" to have recorded the link as its one argument.
expect_started() {
  local what="$1" folder="$2"
  for _ in $(seq 100); do
    [ -s "$folder/started" ] && break
    sleep 0.1
  done
  if [ "$(cat "$folder/started" 2>/dev/null)" != "$link" ]; then
    fail "$what: started with [$(cat "$folder/started" 2>/dev/null)], not the link"
  fi
  rm -f "$folder/started"
}

entry="${XDG_DATA_HOME:?}/applications/app.mivo.Mivo.desktop"

# Paths without a reserved character, letters of other scripts and "=" among them (a clone under
# ~/josé or ~/Développement): written bare, and xdg-open's generic mode runs them.
for folder in plain-1.0 josé Développement "build=release" "[x]"; do
  bare="$work/$folder"
  install_stand_in "$bare"
  grep -qxF "Exec=$bare/mivo %U" "$entry" || fail "$folder: $(grep '^Exec=' "$entry")"
  [ -s "$work/entry.err" ] && fail "$folder: desktop-entry.sh warned: $(cat "$work/entry.err")"
  for desktop in "" openbox i3; do
    if ! env -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID -u KDE_FULL_SESSION XDG_CURRENT_DESKTOP="$desktop" \
         xdg-open "$link" >"$work/open.out" 2>&1; then
      fail "$folder: xdg-open (XDG_CURRENT_DESKTOP='$desktop') failed: $(cat "$work/open.out")"
    fi
    expect_started "$folder: xdg-open, XDG_CURRENT_DESKTOP='$desktop'" "$bare"
  done
  gio open "$link" >"$work/open.out" 2>&1 || fail "$folder: gio open failed: $(cat "$work/open.out")"
  expect_started "$folder: gio open" "$bare"
done

# Paths with a reserved character: quoted by the rules, with the characters the quoting escapes
# escaped and a newline written as "\n", which GLib's launcher reads back to the same path; the
# script says that xdg-open's generic mode cannot start them.
# Each case: the folder's name, then how the entry writes it.
quoted_cases=(
  'My $Rules|My \\$Rules'
  'a"b`c\d|a\\"b\\`c\\\\d'
  '~josé (copy)|~josé (copy)'
  $'new\nline|new\\nline'
)
for c in "${quoted_cases[@]}"; do
  folder="${c%%|*}"
  quoted="$work/$folder"
  install_stand_in "$quoted"
  grep -qxF "Exec=\"$work/${c#*|}/mivo\" %U" "$entry" || fail "$folder: $(grep '^Exec=' "$entry")"
  grep -q "xdg-open cannot start" "$work/entry.err" || fail "$folder: no warning: $(cat "$work/entry.err")"
  gio open "$link" >"$work/open.out" 2>&1 || fail "$folder: gio open failed: $(cat "$work/open.out")"
  expect_started "gio open, $folder" "$quoted"
done

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "PASS"
