# Fails when a file of src/ includes a header of a layer above its own.
#
#   cmake -DSOURCE_DIR=<src folder> -P CheckLayerIncludes.cmake
#
# Every target has all of src/ on its include path, so the linker alone would miss a lower
# layer that uses an upper layer's inline code. The order is read from MIVO_LAYERS in
# <src folder>/CMakeLists.txt, the one list the build itself follows; a file may include its
# own layer and those listed before it.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
file(READ "${SOURCE_DIR}/CMakeLists.txt" source_lists)
if(NOT source_lists MATCHES "set\\(MIVO_LAYERS([^)]*)\\)")
  message(FATAL_ERROR "${SOURCE_DIR}/CMakeLists.txt has no set(MIVO_LAYERS ...)")
endif()
string(STRIP "${CMAKE_MATCH_1}" layers)
string(REGEX REPLACE "[ \t\r\n]+" ";" layers "${layers}")

file(GLOB_RECURSE files "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(problems "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
  string(REGEX MATCH "^[^/]+" own_layer "${relative}")
  list(FIND layers "${own_layer}" own_rank)
  if(own_rank LESS 0)
    continue()
  endif()
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"([^\"/]+)/[^\"]*\"" included "${line}")
    list(FIND layers "${CMAKE_MATCH_1}" rank)
    if(rank GREATER own_rank)
      string(APPEND problems "\n  ${relative} includes ${included} (${own_layer} is below ${CMAKE_MATCH_1})")
    endif()
  endforeach()
endforeach()

if(problems)
  string(REPLACE ";" " < " order "${layers}")
  message(FATAL_ERROR "Includes against the layer order (${order}):${problems}")
endif()
list(LENGTH files count)
message(STATUS "${count} files keep the layer order")
