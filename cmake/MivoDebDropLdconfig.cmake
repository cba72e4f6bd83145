# Run by CPack after it made the Debian package (CPACK_POST_BUILD_SCRIPTS, cmake/MivoPackage.cmake):
# takes out the postinst and postrm scripts that CPack writes for any shared object under
# /usr/lib, which only call ldconfig. The package's shared objects are Mivo's own modules in
# /usr/lib/mivo, which it loads by their paths: no other program links them and the linker's
# cache never names them, so the calls are of no use (and Debian asks for a trigger instead). The
# package is made again from its own tree, every file kept as CPack laid it out.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}" OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
