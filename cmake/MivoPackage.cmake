# The Debian package of the optimised build: scripts/package.sh builds the program and runs
# cpack in build/release, which makes mivo_<version>_<architecture>.deb of what `cmake --install`
# puts under /usr. Installing needs only what the program and its helpers are (every one of them
# a dependency of `mivo`), not every test and benchmark the build holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mivo)
set(CPACK_PACKAGE_VENDOR Mivo)
set(CPACK_PACKAGE_CONTACT "Mivo <support@mivo.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop automation for X11 sessions")
set(CPACK_PACKAGE_DESCRIPTION "Rules pair a trigger with conditions and actions; a runtime keeps every
enabled rule armed and logs every step.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Mivo <support@mivo.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://mivo.app)
# The libraries the program, its helper and its module link (dpkg-shlibdeps, from dpkg-dev)...
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ...and what it loads or starts at run time, which no link names.
set(MIVO_RUNTIME_PACKAGES
    # Text recognition's language data (English, Simplified Chinese)
    tesseract-ocr-eng tesseract-ocr-chi-sim
    # Qt's TIFF and WebP image plugins
    qt6-image-formats-plugins
    # Speech: Qt TextToSpeech's "speechd" engine and the speech server it talks to
    qt6-speech-speechd-plugin speech-dispatcher
    # The n-gram fingerprints that tell a text's language
    libexttextcat-data
    # Content types by file name
    shared-mime-info
    # Opening links and files (xdg-open), the handler of "mivo:" links (xdg-mime)
    xdg-utils
    # The desktop's colour scheme: gsettings and the schema it sets
    libglib2.0-bin gsettings-desktop-schemas
    # The accessibility bus, through which Get Selected Text reads the focused field
    at-spi2-core
    # The D-Bus library, which the `mivo trigger` verb loads when it runs
    libdbus-1-3)
list(JOIN MIVO_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# A voice for the speech server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS speech-dispatcher-espeak-ng)

include(CPack)
