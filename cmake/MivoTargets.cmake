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

# Unity builds: a target's sources compile in batches, each batch one compile, so that the
# headers, templates and inline functions its sources share are parsed and generated once a
# batch instead of once a file (most of a sanitized test file's compile is code for gtest's and
# the containers' templates). A batch is one translation unit: two sources that both declare a
# name for their own file (in an anonymous namespace, as static, as a type alias or a macro)
# must not share one. mivo_unity_build reads those names from each source's lines that start at
# column 0 (clang-format keeps namespace-scope declarations there) and gives each source the
# first batch that names none of them. The batches compile without the precompiled headers:
# GCC 12 reports inline Qt and std functions as "used but never defined" when a batch uses one.
# A source that cannot share a batch keeps to a compile of its own with
# SKIP_UNITY_BUILD_INCLUSION.

# mivo_unity_lines(<file> <out>): the lines of <file> that start at column 0 with a name, "#"
# or "}", with the characters that CMake's lists read ("\\", ";", "[", "]") replaced.
function(mivo_unity_lines file out)
  file(READ ${file} text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(FILTER lines INCLUDE REGEX "^[A-Za-z_#}]")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# mivo_unity_header_names(<header> <out>): the functions <header> declares at namespace scope,
# as "<name>=@": a file that includes it clashes with one that gives the name a meaning of its
# own, which would hide or overload the header's in a batch.
function(mivo_unity_header_names header out)
  get_property(known GLOBAL PROPERTY MIVO_UNITY_HEADER_${header} SET)
  if(NOT known)
    set(names "")
    if(EXISTS ${header})
      mivo_unity_lines(${header} lines)
      foreach(line IN LISTS lines)
        if(line MATCHES "^[A-Za-z_][^=(]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\\(")
          set(function "${CMAKE_MATCH_1}")
          if(NOT function MATCHES "^[A-Z0-9_]+$")
            list(APPEND names "${function}=@")
          endif()
        endif()
      endforeach()
      list(REMOVE_DUPLICATES names)
    endif()
    set_property(GLOBAL PROPERTY MIVO_UNITY_HEADER_${header} "${names}")
  endif()
  get_property(names GLOBAL PROPERTY MIVO_UNITY_HEADER_${header})
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# mivo_unity_names(<source> <out>): the names <source> declares for its own file, and those of
# the project's headers it includes (mivo_unity_header_names).
function(mivo_unity_names source out)
  mivo_unity_lines(${source} lines)
  set(names "")
  set(anonymous FALSE)
  set(name "[A-Za-z_][A-Za-z0-9_]*")
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace {")
      set(anonymous TRUE)
    elseif(line MATCHES "^} // namespace$")
      set(anonymous FALSE)
    elseif(line MATCHES "^(using|namespace) (${name}) = *([^;]*)")
      # Two files may give a name the same meaning: an alias or a macro counts with its meaning.
      set(alias "${CMAKE_MATCH_2}")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_3}" meaning)
      list(APPEND names "${alias}=${meaning}")
    elseif(line MATCHES "^using ([A-Za-z0-9_:]*::)(${name}),")
      list(APPEND names "${CMAKE_MATCH_2}=${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    elseif(line MATCHES "^#include \"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      foreach(root ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
        if(EXISTS ${root}/${included})
          mivo_unity_header_names(${root}/${included} declared)
          list(APPEND names ${declared})
        endif()
      endforeach()
    elseif(line MATCHES "^#define (${name})(.*)")
      set(macro "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_2}" meaning)
      list(APPEND names "${macro}=${meaning}")
    elseif(anonymous OR line MATCHES "^static ")
      if(line MATCHES "^(template ?<.*> ?)?(struct|class|enum class|enum struct|enum|union) (${name})")
        list(APPEND names ${CMAKE_MATCH_3})
      elseif(line MATCHES "^MATCHER(_P[0-9]*)?\\((${name})")
        list(APPEND names ${CMAKE_MATCH_2})
      elseif(line MATCHES "^namespace (${name})")
        list(APPEND names ${CMAKE_MATCH_1})
      elseif(line MATCHES "^(${name}) ?\\(")
        # A function whose result type stands on the line before; capitals are macros.
        if(NOT CMAKE_MATCH_1 MATCHES "^([A-Z0-9_]+|static_assert)$")
          list(APPEND names ${CMAKE_MATCH_1})
        endif()
      elseif(line MATCHES "^[A-Za-z_][^=(]*[ *&](${name}) ?[=({[;]")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# mivo_unity_build(<target> <pch kind> <sources...>): batches <sources> of <target> (sources of
# a single target; the others compile on their own); without MIVO_UNITY_BUILD, the target uses
# the precompiled headers of <pch kind> instead.
function(mivo_unity_build target kind)
  if(NOT MIVO_UNITY_BUILD)
    mivo_use_precompiled_headers(${target} ${kind})
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A type of an anonymous namespace that a test's class derives from is no fault in a batch.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set(batches 0)
  foreach(source IN LISTS ARGN)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    mivo_unity_names(${source} names)
    set(chosen -1)
    set(batch 0)
    while(batch LESS batches AND chosen EQUAL -1)
      if(size_${batch} LESS MIVO_UNITY_BATCH_SIZE)
        set(clash FALSE)
        foreach(n IN LISTS names)
          if(n MATCHES "^([^=]+)=@$")
            # A header's function clashes only with a file's own meaning of the name.
            if(CMAKE_MATCH_1 IN_LIST names_${batch})
              set(clash TRUE)
            endif()
          elseif(n MATCHES "^([^=]+)=")
            # An alias clashes with the same name of another meaning (or of no alias).
            set(alias "${CMAKE_MATCH_1}")
            foreach(other IN LISTS names_${batch})
              if((other MATCHES "^${alias}=" AND NOT other STREQUAL n AND NOT other MATCHES "=@$")
                 OR other STREQUAL alias)
                set(clash TRUE)
                break()
              endif()
            endforeach()
          elseif(n IN_LIST names_${batch})
            set(clash TRUE)
          else()
            foreach(other IN LISTS names_${batch})
              if(other MATCHES "^${n}=")
                # The same name as another file's alias, or a function of a header it includes.
                set(clash TRUE)
                break()
              endif()
            endforeach()
          endif()
          if(clash)
            break()
          endif()
        endforeach()
        if(NOT clash)
          set(chosen ${batch})
        endif()
      endif()
      math(EXPR batch "${batch} + 1")
    endwhile()
    if(chosen EQUAL -1)
      set(chosen ${batches})
      math(EXPR batches "${batches} + 1")
      set(size_${chosen} 0)
      set(names_${chosen} "")
    endif()
    math(EXPR size_${chosen} "${size_${chosen}} + 1")
    list(APPEND names_${chosen} ${names})
    set_property(SOURCE ${source} PROPERTY UNITY_GROUP ${target}_${chosen})
  endforeach()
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
    set(kind alone)
  elseif(name MATCHES "^(widgets|panels|ui|ui_base)$")
    set(kind widgets)
  else()
    set(kind layer)
  endif()
  mivo_unity_build(mivo_${name} ${kind} ${sources})
  mivo_install_layer(mivo_${name})
endfunction()

# mivo_install_layer(<library>): a shared layer library (the debug build) is installed beside the
# modules; it finds the layers it links in its own folder, and bin/mivo finds them there too
# (src/app/CMakeLists.txt). Static ones are part of bin/mivo.
function(mivo_install_layer target)
  if(MIVO_LIBRARY_KIND STREQUAL "SHARED")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION ${MIVO_MODULE_DIR})
  endif()
endfunction()

# mivo_add_loadable_module(<name> OWNER <library> LOADER <source> DEFINE <macro>
#                          SOURCES <files...> LIBS <targets...>)
# A module that <library> loads on first use (dlopen), so that a process that never needs it
# neither loads nor relocates the libraries it pulls in. It is built into build/<type>/lib/mivo/
# and installed into lib/mivo/; <source>, the file that loads it, knows its file name as the
# string <macro> and finds it with helperFilePath (src/platform/helper_files.h).
function(mivo_add_loadable_module name)
  cmake_parse_arguments(ARG "" "OWNER;LOADER;DEFINE" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${MIVO_BUILD_MODULE_DIR})
  add_dependencies(${ARG_OWNER} ${name})
  target_link_libraries(${ARG_OWNER} PRIVATE ${CMAKE_DL_LIBS})
  set_source_files_properties(${ARG_LOADER} PROPERTIES
                              COMPILE_DEFINITIONS "${ARG_DEFINE}=\"$<TARGET_FILE_NAME:${name}>\"")
  install(TARGETS ${name} LIBRARY DESTINATION ${MIVO_MODULE_DIR})
endfunction()

# mivo_own_precompiled_headers(<test program>): a test program whose packages add flags that
# the shared test header was not compiled with (-pthread, say) compiles a header of its own.
function(mivo_own_precompiled_headers target)
  if(NOT MIVO_DISABLE_PCH)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM "")
    target_precompile_headers(${target} PRIVATE ${MIVO_PCH_CORE} ${MIVO_PCH_WIDGETS} ${MIVO_PCH_TESTS})
  endif()
endfunction()

# mivo_add_test(<name> LABEL <tier> DEPS <targets...> [SOURCES files...] [FIXTURES files...])
# FIXTURES are sources that other test programs of the folder compile too.
# One gtest executable per test folder and tier. Each system test is a ctest test; the other
# tiers give a ctest test per test suite (a value-parameterized suite one per test). It reuses
# the precompiled header of `mivo_test_pch` (tests/support), compiled once with the flags every
# test program has.
function(mivo_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS;SOURCES;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_FIXTURES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} mivo_test_support GTest::gtest GTest::gmock)
  mivo_test_debug_info(${name})
  mivo_unity_build(${name} test ${ARG_SOURCES})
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
      mivo_add_test(${folder}_${tier}_tests LABEL ${tier} DEPS ${ARG_DEPS} SOURCES ${${tier}} FIXTURES ${common})
    endif()
  endforeach()
endfunction()
