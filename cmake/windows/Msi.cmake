# The MSI, made by CPack after the zip (CPACK_POST_BUILD_SCRIPTS) from the files it staged for
# the zip in CPACK_TEMPORARY_DIRECTORY (signed already where a certificate is given,
# CPackWindows.cmake): this writes the WiX source from brevikon.wxs.in, builds
# brevikon-<version>-win64.msi from it with wixl (msitools) beside the zip, and signs it.
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  return()
endif()
find_program(WIXL wixl)
if(NOT WIXL)
  message(FATAL_ERROR "The MSI needs wixl (Debian's wixl, of msitools)")
endif()
set(wxs ${CPACK_TOPLEVEL_DIRECTORY}/brevikon.wxs)
# wixl takes the files' paths relative to the directory it runs in.
foreach(path msi_files=CPACK_TEMPORARY_DIRECTORY CPACK_BREVIKON_ICON CPACK_BREVIKON_MSI_TASK)
  string(REPLACE "=" ";" path ${path})
  list(GET path 0 relative)
  list(GET path -1 absolute)
  file(RELATIVE_PATH ${relative} ${CPACK_TOPLEVEL_DIRECTORY} ${${absolute}})
endforeach()
set(msi ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
# The three-part version after this one's (1.0.1 after 1.0.0.1), below which every version is
# an earlier one (brevikon.wxs.in).
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" msi_next_version "${CPACK_PACKAGE_VERSION}.0.0")
math(EXPR next_build "${CMAKE_MATCH_3} + 1")
set(msi_next_version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_build})
configure_file(${CMAKE_CURRENT_LIST_DIR}/brevikon.wxs.in ${wxs} @ONLY)
file(REMOVE ${msi})
execute_process(COMMAND ${WIXL} --arch x64 --output ${msi} ${wxs}
                WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl could not build ${msi} from ${wxs}")
endif()
brevikon_sign(${msi})
message(STATUS "The MSI: ${msi}")
