# brevikon_rfc2822_date against GNU date -R, for days around the turns of month, year and
# century and leap days. Usage: cmake -P rfc2822-date.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Rfc2822Date.cmake)

set(failures 0)
foreach(day 2026-12-18 2026-01-01 2026-02-28 2026-03-01 2024-02-29 2000-02-29 2000-03-01
            1900-02-28 1900-03-01 2100-12-31 2027-01-31 2027-07-04 1999-12-31 2030-09-09)
  string(REPLACE "-" ";" parts ${day})
  brevikon_rfc2822_date(${parts} got)
  execute_process(COMMAND date -u -R -d "${day} 00:00:00 UTC" OUTPUT_VARIABLE want
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${day}: \"${got}\", not \"${want}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} dates wrong")
endif()
