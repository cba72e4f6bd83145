#!/usr/bin/env bash
# Builds the optimised program and makes its Debian package, build/release/mivo_<version>_<arch>.deb
# (cmake/MivoPackage.cmake), its programs compiled and linked with Debian's hardening flags
# (scripts/build.sh). Install it with: sudo apt install ./build/release/mivo_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" release mivo
cd "$root/build/release"
cpack -G DEB
