# Fails when a file of src/ includes a header of a layer above its own, or, inside a layer
# whose folders are ordered, a header of a folder above its own; and when it keys a table by
# QUuid with Qt's own hash (QHash<QUuid, …>, QSet<QUuid>, QMultiHash<QUuid, …>), naming the file
# and line. Every build in which a source changed runs it (src/CMakeLists.txt).
#
#   cmake -DSOURCE_DIR=<src folder> -P CheckLayerIncludes.cmake
#
# Every target has all of src/ on its include path, so the linker alone would miss a lower
# layer that uses an upper layer's inline code. The order is read from MIVO_LAYERS in
# <src folder>/CMakeLists.txt, the one list the build itself follows; a file may include its
# own layer and those listed before it. A layer may order its folders too, with MIVO_FOLDERS in
# its own CMakeLists.txt: there a file may include its own folder and those listed before it,
# and every file lies in a listed folder.
#
# Qt's qHash(QUuid) folds the 16 bytes into 32 bits by XOR, so identifiers that differ in a few
# digits (a counter a script writes) share buckets and every look-up walks them: a start on many
# such rules goes quadratic. Tables of identifiers are keyed by UuidKey (UuidHash, UuidSet,
# platform/uuid_key.h). A mention after "//" on its line is a comment and passes.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The words of `set(<variable> ...)` in <lists_file>, or nothing when it sets none.
function(read_order lists_file variable out)
  set(words "")
  if(EXISTS "${lists_file}")
    file(READ "${lists_file}" text)
    if(text MATCHES "set\\(${variable}([^)]*)\\)")
      string(REGEX REPLACE "#[^\n]*" "" words "${CMAKE_MATCH_1}")
      string(STRIP "${words}" words)
      string(REGEX REPLACE "[ \t\r\n]+" ";" words "${words}")
    endif()
  endif()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

read_order("${SOURCE_DIR}/CMakeLists.txt" MIVO_LAYERS layers)
if(NOT layers)
  message(FATAL_ERROR "${SOURCE_DIR}/CMakeLists.txt has no set(MIVO_LAYERS ...)")
endif()
set(ordered_layers "")
foreach(layer IN LISTS layers)
  read_order("${SOURCE_DIR}/${layer}/CMakeLists.txt" MIVO_FOLDERS folders_${layer})
  if(folders_${layer})
    list(APPEND ordered_layers ${layer})
  endif()
endforeach()

# Appends "<relative>:<line>: <table>" to `out` for each table in `file` keyed by QUuid with Qt's
# own hash.
set(uuid_table_pattern "(QHash|QMultiHash|QSet)[ \t]*<[ \t]*QUuid[ \t]*[,>]")
function(find_uuid_tables file relative out)
  file(READ "${file}" rest)
  if(NOT rest MATCHES "${uuid_table_pattern}")
    return()
  endif()
  set(found_tables "${${out}}")
  set(lines_before 0)
  while(rest MATCHES "${uuid_table_pattern}")
    set(table "${CMAKE_MATCH_0}")
    string(FIND "${rest}" "${table}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(REGEX REPLACE "[^\n]" "" newlines "${before}")
    string(LENGTH "${newlines}" newline_count)
    math(EXPR lines_before "${lines_before} + ${newline_count}")
    string(REGEX MATCH "[^\n]*$" line_start "${before}")
    if(NOT line_start MATCHES "//")
      math(EXPR line "${lines_before} + 1")
      string(REGEX REPLACE "[ \t]*[,>]$" "" table "${table}")
      string(APPEND found_tables "\n  ${relative}:${line}: ${table}")
    endif()
    string(LENGTH "${table}" table_length)
    math(EXPR after "${at} + ${table_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endwhile()
  set(${out} "${found_tables}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(problems "")
set(uuid_tables "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
  find_uuid_tables("${file}" "${relative}" uuid_tables)
  string(REGEX MATCH "^[^/]+" own_layer "${relative}")
  list(FIND layers "${own_layer}" own_rank)
  if(own_rank LESS 0)
    continue()
  endif()
  set(own_folder_rank -1)
  if(own_layer IN_LIST ordered_layers)
    set(own_folder "")
    if(relative MATCHES "^[^/]+/([^/]+)/")
      set(own_folder "${CMAKE_MATCH_1}")
    endif()
    list(FIND folders_${own_layer} "${own_folder}" own_folder_rank)
    if(own_folder_rank LESS 0)
      string(APPEND problems "\n  ${relative} is in no folder of ${own_layer}'s MIVO_FOLDERS")
    endif()
  endif()
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"([^\"/]+)/[^\"]*\"" included "${line}")
    list(FIND layers "${CMAKE_MATCH_1}" rank)
    if(rank GREATER own_rank)
      string(APPEND problems "\n  ${relative} includes ${included} (${own_layer} is below ${CMAKE_MATCH_1})")
    elseif(rank EQUAL own_rank AND own_folder_rank GREATER_EQUAL 0
           AND included MATCHES "^\"[^\"/]+/([^\"/]+)/")
      list(FIND folders_${own_layer} "${CMAKE_MATCH_1}" folder_rank)
      if(folder_rank GREATER own_folder_rank)
        string(APPEND problems
               "\n  ${relative} includes ${included} (${own_folder} is below ${CMAKE_MATCH_1} in ${own_layer})")
      endif()
    endif()
  endforeach()
endforeach()

set(failures "")
if(problems)
  string(REPLACE ";" " < " order "${layers}")
  set(folder_orders "")
  foreach(layer IN LISTS ordered_layers)
    string(REPLACE ";" " < " folder_order "${folders_${layer}}")
    string(APPEND folder_orders "; ${layer}: ${folder_order}")
  endforeach()
  string(APPEND failures "Includes against the layer order (${order}${folder_orders}):${problems}\n")
endif()
if(uuid_tables)
  string(APPEND failures
         "Tables keyed by QUuid with Qt's own hash, which folds an identifier's bytes by XOR so that "
         "identifiers differing in a few digits share buckets; key them by UuidKey (UuidHash, "
         "UuidSet, platform/uuid_key.h):${uuid_tables}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH files count)
message(STATUS "${count} files keep the layer order and key no table by QUuid")
