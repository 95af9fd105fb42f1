# Carries files inside the program as byte arrays, so that an installed binary needs no data
# files beside it.
#
#   brevikon_embed_resources(<output.cpp> FUNCTION <name> [HEADER <header>]
#                            RESOURCES <id> <file> [<id> <file> ...])
#
# At build time, and again whenever one of the files changes, <output.cpp> (relative paths are
# taken in the current binary directory) is written with one array a file and
#
#   std::span<const unsigned char> <name>(int id);
#
# which returns the bytes of the file listed under id, and an empty span for any other id.
# HEADER, where given, is included first, so the definition is checked against its declaration.
#
# The same file runs as a script (cmake -P) to write the source; the function passes it what to
# write as RESOURCE_COUNT, RESOURCE_<i>_ID and RESOURCE_<i>_FILE, besides OUTPUT, FUNCTION and
# HEADER.

if(CMAKE_SCRIPT_MODE_FILE)
  set(source "// Written by EmbedResources.cmake from the files named below; do not edit.\n")
  if(HEADER)
    string(APPEND source "#include \"${HEADER}\"\n")
  endif()
  string(APPEND source "\n#include <span>\n\nnamespace {\n")
  set(cases "")
  math(EXPR last "${RESOURCE_COUNT} - 1")
  foreach(i RANGE ${last})
    set(id "${RESOURCE_${i}_ID}")
    set(file "${RESOURCE_${i}_FILE}")
    file(READ "${file}" hex HEX)
    if(hex STREQUAL "")
      # A zero-length array is not C++: an empty file gives an empty span.
      string(APPEND cases "    case ${id}: // ${file}, empty\n        return {};\n")
      continue()
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REPEAT "0x..," 16 line) # CMake's expressions know no {16}
    string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
    string(REGEX REPLACE "\n    $" "" bytes "${bytes}")
    string(APPEND source "\n// ${file}\nconstexpr unsigned char resource${i}[] = {\n    ${bytes}\n};\n")
    string(APPEND cases "    case ${id}:\n        return resource${i};\n")
  endforeach()
  string(APPEND source "\n} // namespace\n\n"
         "std::span<const unsigned char> ${FUNCTION}(int id) {\n"
         "    switch (id) {\n${cases}"
         "    default:\n        return {};\n    }\n}\n")
  file(WRITE "${OUTPUT}" "${source}")
  return()
endif()

function(brevikon_embed_resources output)
  cmake_parse_arguments(PARSE_ARGV 1 E "" "FUNCTION;HEADER" "RESOURCES")
  if(NOT E_FUNCTION)
    message(FATAL_ERROR "brevikon_embed_resources: FUNCTION is missing")
  endif()
  list(LENGTH E_RESOURCES length)
  math(EXPR odd "${length} % 2")
  if(length EQUAL 0 OR odd)
    message(FATAL_ERROR "brevikon_embed_resources: RESOURCES wants pairs of id and file")
  endif()
  cmake_path(ABSOLUTE_PATH output BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")

  set(args "-DOUTPUT=${output}" "-DFUNCTION=${E_FUNCTION}" "-DHEADER=${E_HEADER}")
  set(files "")
  set(ids "")
  math(EXPR count "${length} / 2")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    math(EXPR at "${i} * 2")
    list(GET E_RESOURCES ${at} id)
    math(EXPR at "${at} + 1")
    list(GET E_RESOURCES ${at} file)
    if(NOT id MATCHES "^-?[0-9]+$")
      message(FATAL_ERROR "brevikon_embed_resources: resource id '${id}' is not a number")
    endif()
    if(id IN_LIST ids)
      message(FATAL_ERROR "brevikon_embed_resources: resource id ${id} is listed twice")
    endif()
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND ids "${id}")
    list(APPEND files "${file}")
    list(APPEND args "-DRESOURCE_${i}_ID=${id}" "-DRESOURCE_${i}_FILE=${file}")
  endforeach()

  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DRESOURCE_COUNT=${count} ${args} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS ${files} "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Embedding resources into ${output}"
    VERBATIM)
endfunction()
