# The Debian package of the optimised build: scripts/package.sh builds the program and runs
# cpack in build/release, which makes mivo_<version>_<architecture>.deb of what `cmake --install`
# puts under /usr. Installing needs only what the program and its helpers are (every one of them
# a dependency of `mivo`), not every test and benchmark the build holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# What Debian's policy asks of every package beside the programs: the copyright file (in the
# machine-readable format), the changelog, and a manual page for the command, each compressed
# with `gzip -9n` (no name, no time stamp: the same bytes at every build). The version is a
# native one (no Debian revision), hence changelog.gz (changelog.Debian.gz is for a package of
# someone else's release), made from the project's version and dated when the build is configured
# (or at SOURCE_DATE_EPOCH). `mivo` depends on them, so that packaging, which builds only `mivo`,
# makes them.
set(MIVO_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/mivo)
set(MIVO_PACKAGE_FILES_DIR ${CMAKE_BINARY_DIR}/packaging)
set(CPACK_PACKAGE_CONTACT "Mivo <support@mivo.app>")
string(TIMESTAMP MIVO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${MIVO_PACKAGE_FILES_DIR}/changelog @ONLY)
find_program(MIVO_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${MIVO_PACKAGE_FILES_DIR}/changelog.gz
  COMMAND ${MIVO_GZIP} -9n -c ${MIVO_PACKAGE_FILES_DIR}/changelog > ${MIVO_PACKAGE_FILES_DIR}/changelog.gz
  DEPENDS ${MIVO_PACKAGE_FILES_DIR}/changelog
  VERBATIM)
add_custom_command(
  OUTPUT ${MIVO_PACKAGE_FILES_DIR}/mivo.1.gz
  COMMAND ${MIVO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/mivo.1 > ${MIVO_PACKAGE_FILES_DIR}/mivo.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/mivo.1
  VERBATIM)
add_custom_target(mivo_package_files DEPENDS ${MIVO_PACKAGE_FILES_DIR}/changelog.gz
                                             ${MIVO_PACKAGE_FILES_DIR}/mivo.1.gz)
add_dependencies(mivo mivo_package_files)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${MIVO_PACKAGE_FILES_DIR}/changelog.gz
        DESTINATION ${MIVO_PACKAGE_DOC_DIR})
install(FILES ${MIVO_PACKAGE_FILES_DIR}/mivo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# What lintian reports that does not hold for this package, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME mivo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mivo)
set(CPACK_PACKAGE_VENDOR Mivo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop automation for X11 sessions")
set(CPACK_PACKAGE_DESCRIPTION "Rules pair a trigger with conditions and actions; a runtime keeps every
enabled rule armed and logs every step.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://mivo.app)
# The libraries the program, its helpers and its module link (dpkg-shlibdeps, from dpkg-dev: libheif
# through the HEIF helper)...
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
    libdbus-1-3
    # A session bus: script commands, links handed to the running Mivo, notifications and the
    # desktop services all use it (named as Debian asks of programs that need one)
    "default-dbus-session-bus | dbus-session-bus")
list(JOIN MIVO_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# A voice for the speech server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS speech-dispatcher-espeak-ng)
# No maintainer scripts: those CPack writes only call ldconfig, which Mivo's modules do not need.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MivoDebDropLdconfig.cmake)

include(CPack)
