# Runs the drawing script into SCRATCH and compares what it wrote with the committed files in
# COMMITTED, byte for byte; a committed picture that the script no longer writes is reported too.
#   cmake -DPYTHON=... -DSCRIPT=... -DCOMMITTED=... -DSCRATCH=... -P CompareRegenerated.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" --out "${SCRATCH}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed: ${result}")
endif()

file(GLOB_RECURSE written RELATIVE "${SCRATCH}" "${SCRATCH}/*")
file(GLOB_RECURSE committed RELATIVE "${COMMITTED}" "${COMMITTED}/*.bmp" "${COMMITTED}/*.ico"
     "${COMMITTED}/icons/*")
if(NOT written)
  message(FATAL_ERROR "${SCRIPT} wrote nothing")
endif()
set(faults "")
foreach(name IN LISTS written)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/${name}"
                          "${COMMITTED}/${name}" RESULT_VARIABLE differ)
  if(differ)
    string(APPEND faults "\n  ${name}: differs from the committed file, or is not committed")
  endif()
endforeach()
foreach(name IN LISTS committed)
  if(NOT name IN_LIST written)
    string(APPEND faults "\n  ${name}: committed, but the script no longer writes it")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "The committed pictures are not what ${SCRIPT} draws:${faults}\n"
                      "Run the script and commit its output.")
endif()
message(STATUS "${SCRIPT} drew the committed files again, byte for byte")
