# Helpers shared by every folder of src/ and tests/.
#
# Sources are globbed per folder so that adding a file never touches a CMakeLists.txt;
# CONFIGURE_DEPENDS makes the build notice new files.

# The layers' libraries: shared where MIVO_SHARED_LAYERS is on (the debug build), so that each
# test program links only its own objects against them; static otherwise, so that the optimised
# program is one file whose start-up functions lie together (src/app/CMakeLists.txt).
if(MIVO_SHARED_LAYERS)
  set(MIVO_LIBRARY_KIND SHARED)
else()
  set(MIVO_LIBRARY_KIND STATIC)
endif()

# Precompiled headers: the standard and Qt headers that most files include, compiled once for
# each kind of target and reused by every target of that kind. A header serves only targets that
# compile with the same definitions wherever the headers read them (-Winvalid-pch, an error in
# the debug build, says when one does not), so the platform library, whose packages add
# -D_REENTRANT, compiles its own. <QApplication> stays out: it declares X11's global `Display`,
# which names here may hide.
set(MIVO_PCH_CORE <algorithm> <chrono> <cmath> <functional> <map> <memory> <optional> <variant>
    <vector> <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
    <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer> <QSet> <QString>
    <QStringList> <QUuid> <qcoro/qcorotask.h>)
set(MIVO_PCH_WIDGETS <QFontMetricsF> <QHBoxLayout> <QLabel> <QMouseEvent> <QPainter> <QPainterPath>
    <QVBoxLayout> <QWidget>)
set(MIVO_PCH_TESTS <gmock/gmock.h> <gtest/gtest.h> <QTemporaryDir>)

# mivo_use_precompiled_headers(<target> <kind>): kind is layer (a library below the widgets),
# widgets (a library of the interface), test, or alone (compiles one that serves no other). The
# first target of a kind compiles the header; the later ones reuse it.
function(mivo_use_precompiled_headers target kind)
  if(MIVO_DISABLE_PCH)
    return()
  endif()
  get_property(donor GLOBAL PROPERTY MIVO_PCH_DONOR_${kind})
  if(donor AND NOT kind STREQUAL "alone")
    target_precompile_headers(${target} REUSE_FROM ${donor})
    return()
  endif()
  set(headers ${MIVO_PCH_CORE})
  if(NOT kind MATCHES "^(layer|alone)$")
    list(APPEND headers ${MIVO_PCH_WIDGETS})
  endif()
  if(kind STREQUAL "test")
    list(APPEND headers ${MIVO_PCH_TESTS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY MIVO_PCH_DONOR_${kind} ${target})
endfunction()

# mivo_test_debug_info(<target>): test code keeps line tables only (-g1): a sanitizer's report
# still names file and line, but the compiler emits a fraction of the debug information.
function(mivo_test_debug_info target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endfunction()

# mivo_add_library(<name> [FOLDERS <folders...>] DEPS <targets...>)
# Builds src/<name>/ (recursively, but for "modules" folders) into the library mivo_<name>; with
# FOLDERS, only those folders of the current one.
function(mivo_add_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  set(roots ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDERS)
    list(TRANSFORM ARG_FOLDERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE roots)
  endif()
  set(patterns ${roots})
  list(TRANSFORM patterns APPEND /*.cpp OUTPUT_VARIABLE cpp_patterns)
  list(TRANSFORM patterns APPEND /*.h OUTPUT_VARIABLE h_patterns)
  list(TRANSFORM patterns APPEND /*.qrc OUTPUT_VARIABLE qrc_patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${cpp_patterns} ${h_patterns} ${qrc_patterns})
  # A "modules" folder holds loadable modules, each a target of its own.
  list(FILTER sources EXCLUDE REGEX "/modules/")
  add_library(mivo_${name} ${MIVO_LIBRARY_KIND} ${sources})
  # Nothing reads CMake's mivo_<name>_EXPORTS, which would keep the libraries from sharing a
  # precompiled header.
  set_target_properties(mivo_${name} PROPERTIES DEFINE_SYMBOL "")
  target_include_directories(mivo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mivo_${name} PUBLIC ${ARG_DEPS})
  if(name STREQUAL "platform")
    mivo_use_precompiled_headers(mivo_${name} alone)
  elseif(name MATCHES "^(widgets|panels|ui|ui_base)$")
    mivo_use_precompiled_headers(mivo_${name} widgets)
  else()
    mivo_use_precompiled_headers(mivo_${name} layer)
  endif()
endfunction()

# mivo_add_loadable_module(<name> OWNER <library> LOADER <source> DEFINE <macro>
#                          SOURCES <files...> LIBS <targets...>)
# A module that <library> loads on first use (dlopen), so that a process that never needs it
# neither loads nor relocates the libraries it pulls in. It is built into build/<type>/lib/;
# <source>, the file that loads it, knows its path as the string <macro>.
function(mivo_add_loadable_module name)
  cmake_parse_arguments(ARG "" "OWNER;LOADER;DEFINE" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  add_dependencies(${ARG_OWNER} ${name})
  target_link_libraries(${ARG_OWNER} PRIVATE ${CMAKE_DL_LIBS})
  set_source_files_properties(${ARG_LOADER} PROPERTIES
                              COMPILE_DEFINITIONS "${ARG_DEFINE}=\"$<TARGET_FILE:${name}>\"")
endfunction()

# mivo_own_precompiled_headers(<test program>): a test program whose packages add flags that
# the shared test header was not compiled with (-pthread, say) compiles a header of its own.
function(mivo_own_precompiled_headers target)
  if(NOT MIVO_DISABLE_PCH)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM "")
    target_precompile_headers(${target} PRIVATE ${MIVO_PCH_CORE} ${MIVO_PCH_WIDGETS} ${MIVO_PCH_TESTS})
  endif()
endfunction()

# mivo_add_test(<name> LABEL <tier> DEPS <targets...> [SOURCES files...])
# One gtest executable per test folder and tier. Each system test is a ctest test; the other
# tiers give a ctest test per test suite (a value-parameterized suite one per test). It reuses
# the precompiled header of `mivo_test_pch` (tests/support), compiled once with the flags every
# test program has.
function(mivo_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} mivo_test_support GTest::gtest GTest::gmock)
  mivo_test_debug_info(${name})
  mivo_use_precompiled_headers(${name} test)
  if(ARG_LABEL STREQUAL "system")
    # Each system test process gets a desktop of its own (display, window manager, session bus
    # and XDG folders), so system tests run side by side like the others; every system test is a
    # ctest test and a process of its own. A system test keeps an X server, a window manager and
    # the programs it drives busy beside itself: ctest counts it as two of its jobs. The longest
    # start Mivo several times, which a loaded machine may stretch to minutes.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/own-desktop.sh)
    # One environment variable only: gtest_discover_tests loses the escaping of a list value
    # (CMake 3.25), which would swallow the properties after it. The tier decides the rest in
    # tests/support/test_main.cpp (Qt platform, sanitizer options).
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "MIVO_TEST_TIER=${ARG_LABEL}" TIMEOUT 300 PROCESSORS 2)
    return()
  endif()
  # The other tiers run a test suite per process (cmake/MivoTestSuites.cmake), listed once the
  # program is built.
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D TEST_TIER=${ARG_LABEL}
                             -D TEST_TIMEOUT=300 -D OUTPUT=${suites} -P ${PROJECT_SOURCE_DIR}/cmake/MivoTestSuites.cmake
                     BYPRODUCTS ${suites} VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include}
       "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\n"
       "else()\n  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# mivo_add_test_folder(<folder> DEPS <targets...>)
# Globs tests/<folder>/ into one executable per tier, by file name:
#   *_test.cpp -> unit, *_engine_test.cpp -> engine, *_system_test.cpp -> system,
#   *_ui_test.cpp -> ui. Other .cpp files (fixtures) join every tier of the folder, except
#   *_main.cpp: helper programs that a test folder builds as targets of their own.
function(mivo_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(unit)
  set(engine)
  set(system)
  set(ui)
  set(common)
  foreach(f IN LISTS all)
    if(f MATCHES "_main\\.cpp$")
      continue()
    elseif(f MATCHES "_engine_test\\.cpp$")
      list(APPEND engine ${f})
    elseif(f MATCHES "_system_test\\.cpp$")
      list(APPEND system ${f})
    elseif(f MATCHES "_ui_test\\.cpp$")
      list(APPEND ui ${f})
    elseif(f MATCHES "_test\\.cpp$")
      list(APPEND unit ${f})
    else()
      list(APPEND common ${f})
    endif()
  endforeach()
  foreach(tier unit engine system ui)
    if(${tier})
      mivo_add_test(${folder}_${tier}_tests LABEL ${tier} DEPS ${ARG_DEPS} SOURCES ${${tier}} ${common})
    endif()
  endforeach()
endfunction()
