# The copyright and the licence as the Debian package's copyright file (data/copyright) states
# them, for what the program says of itself: BREVIKON_COPYRIGHT_HOLDER (the first Copyright field,
# "2026 Brevikon developers"), BREVIKON_LICENCE_NAME (the first License field without an SPDX
# "LicenseRef-" prefix, "proprietary") and BREVIKON_LICENCE_TEXT (the lines that follow that
# field, joined by blanks, "All rights reserved.").
file(STRINGS ${PROJECT_SOURCE_DIR}/data/copyright copyright_lines)
set(BREVIKON_COPYRIGHT_HOLDER "")
set(BREVIKON_LICENCE_NAME "")
set(BREVIKON_LICENCE_TEXT "")
set(in_licence FALSE)
foreach(line IN LISTS copyright_lines)
  if(in_licence AND line MATCHES "^ (.+)$")
    if(NOT CMAKE_MATCH_1 STREQUAL ".")
      string(APPEND BREVIKON_LICENCE_TEXT " ${CMAKE_MATCH_1}")
    endif()
    continue()
  endif()
  set(in_licence FALSE)
  if(line MATCHES "^Copyright: (.+)$" AND BREVIKON_COPYRIGHT_HOLDER STREQUAL "")
    set(BREVIKON_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^License: (.+)$" AND BREVIKON_LICENCE_NAME STREQUAL "")
    string(REGEX REPLACE "^LicenseRef-" "" BREVIKON_LICENCE_NAME "${CMAKE_MATCH_1}")
    set(in_licence TRUE)
  endif()
endforeach()
string(STRIP "${BREVIKON_LICENCE_TEXT}" BREVIKON_LICENCE_TEXT)
if(BREVIKON_COPYRIGHT_HOLDER STREQUAL "" OR BREVIKON_LICENCE_NAME STREQUAL "")
  message(FATAL_ERROR "data/copyright names no copyright holder or no licence")
endif()
