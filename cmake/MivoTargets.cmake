# Helpers shared by every folder of src/ and tests/.
#
# Sources are globbed per folder so that adding a file never touches a CMakeLists.txt;
# CONFIGURE_DEPENDS makes the build notice new files.

# mivo_add_library(<name> DEPS <targets...>)
# Builds src/<name>/ (recursively, but for "modules" folders) into the static library mivo_<name>.
function(mivo_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # A "modules" folder holds loadable modules, each a target of its own.
  list(FILTER sources EXCLUDE REGEX "/modules/")
  add_library(mivo_${name} STATIC ${sources})
  target_include_directories(mivo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mivo_${name} PUBLIC ${ARG_DEPS})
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

# mivo_add_test(<name> LABEL <tier> DEPS <targets...> [SOURCES files...])
# One gtest executable per test folder and tier; every test case becomes a ctest test.
function(mivo_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} mivo_test_support GTest::gtest GTest::gmock)
  set(extra)
  if(ARG_LABEL STREQUAL "system")
    # System tests share one X display and session bus: one at a time.
    set(extra RESOURCE_LOCK x11_display)
  endif()
  # One environment variable only: gtest_discover_tests loses the escaping of a list value
  # (CMake 3.25), which would swallow the properties after it. The tier decides the rest in
  # tests/support/test_main.cpp (Qt platform, sanitizer options).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "MIVO_TEST_TIER=${ARG_LABEL}" TIMEOUT 120 ${extra})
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
