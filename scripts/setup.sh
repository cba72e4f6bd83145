#!/usr/bin/env bash
# Installs every package Mivo needs to build, run and test on Debian 12. Idempotent: quiet
# and quick when everything is present.
set -euo pipefail

packages=(
  # Toolchain; lld links the optimised program (its start-up functions laid out together)
  build-essential cmake ninja-build ccache pkg-config clang lld
  # The start-up function list (scripts/start-order.sh) comes from a run under Callgrind
  valgrind
  # Qt 6 and QCoro
  qt6-base-dev qt6-speech-dev qt6-svg-dev qt6-image-formats-plugins qcoro-qt6-dev
  # The `mivo trigger` verb calls the session bus with libdbus alone, without Qt
  libdbus-1-dev
  # Content types by file name (image folders)
  shared-mime-info
  libgl-dev
  # Unicode: character properties, locale date and number styles, calendar week rules
  libicu-dev
  # X11 desktop services
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-xtest0-dev libxcb-randr0-dev
  libxcb-xfixes0-dev libxcb-screensaver0-dev libxcb-xinput-dev libxcb-xkb-dev libxkbcommon-x11-dev
  libxcb-keysyms1-dev libxcb-res0-dev
  # TLS for downloads (Qt's TLS backend loads libssl); certificates for the import test's server
  openssl
  # Zip archives: the diagnostics export of the execution log
  libzip-dev
  # HEIC images: libheif (its libde265 decoder and x265 encoder come with libheif1); the tests
  # check files against its own heif-enc and heif-convert
  libheif-dev libheif-examples
  # Sound devices, volume and mute (PulseAudio or PipeWire's Pulse server)
  libpulse-dev
  # USB devices plugged in and out
  libudev-dev
  # Text recognition: Tesseract's LSTM engine with English and Simplified Chinese
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim
  # Speech: Qt TextToSpeech's "speechd" engine and speech-dispatcher with espeak-ng; the
  # TextToSpeech CMake package and header need Qt's QmlIntegration (build only)
  qt6-declarative-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng
  # The language of a text (translation, speech): n-gram fingerprints and their data
  libexttextcat-dev libexttextcat-data
  # The desktop entry and "mivo:" links: xdg-mime, update-desktop-database
  xdg-utils desktop-file-utils
  # The Debian package (scripts/package.sh): CPack's dependency list comes from dpkg-shlibdeps,
  # run on the files that `file` reports as programs and libraries
  dpkg-dev file
  # The installed-program test formats the manual page as lintian does (man --warnings)
  man-db
  # The installed-program test validates the AppStream metainfo (appstreamcli)
  appstream
  # Tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  # Stand-ins for system services (timedated, UPower, NetworkManager) on a private bus
  python3-dbusmock
  # The browser the Chrome actions' system tests drive through Mivo's extension
  chromium
  # A second program calling Mivo's own bus service in the script-command tests
  python3-dbus
  # A FUSE file system that stops answering stands in for a network share in the folder tests
  libfuse3-dev fuse3
  # A sound server for the audio tests
  pulseaudio
  # The appearance action sets the desktop's colour scheme with gsettings; its tests run the
  # desktop portal with a backend it cannot start, as on a plain window manager
  libglib2.0-bin gsettings-desktop-schemas xdg-desktop-portal xdg-desktop-portal-gtk
  # Simulated USB devices for the USB trigger tests
  umockdev libumockdev-dev
  # The test desktop: a virtual X server, a window manager, a private session bus, X tools
  xvfb xauth openbox dbus dbus-x11 x11-utils x11-apps wmctrl xdotool
  # The hotkey latency benchmark compares with this hotkey daemon
  sxhkd
  # xrandr: monitors for the screen tests
  x11-xserver-utils
  # The clipboard trigger's test copies with xclip; the network one makes veth pairs with ip
  xclip iproute2
  # A real client window for the window and application tests
  xterm
  # Get Selected Text reads the focused element over the accessibility bus (at-spi2-core); its
  # tests select text in a GTK 3 entry run by Debian's python3
  at-spi2-core python3-gi gir1.2-gtk-3.0
  # setxkbmap: keyboard layouts for the input source tests
  x11-xkb-utils
  # A real IBus daemon and its keyboard engines for the input source tests
  ibus
  # The font the interface tests draw with (DejaVu Sans)
  fonts-dejavu-core
  # Chinese glyphs, for trying the Simplified Chinese interface on this machine
  fonts-wqy-microhei
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Refresh the package lists when they are missing or older than a day.
if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mtime -1 2>/dev/null | head -n 1)" ]; then
  $sudo apt-get update -qq
fi
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
