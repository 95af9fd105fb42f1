# Read by CPack for every package it makes (CPACK_PROJECT_CONFIG_FILE), after the settings that
# `cpack -D` gives.
#
# The installer's licence page, where a licence text is given: that text as the page reads it.
set(CPACK_BREVIKON_LICENCE_PAGE "")
if(CPACK_BREVIKON_LICENCE_FILE)
  set(BREVIKON_PYTHON ${CPACK_BREVIKON_PYTHON})
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake)
  set(CPACK_BREVIKON_LICENCE_PAGE ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/licence-page.txt)
  file(MAKE_DIRECTORY ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages)
  windows_text(${CPACK_BREVIKON_LICENCE_FILE} ${CPACK_BREVIKON_LICENCE_PAGE} utf-8-sig)
endif()

# Where a code-signing certificate is named, the commands that sign what goes into the packages
# and the packages themselves. The programs staged for a package are signed
# before they are packed (CPACK_PRE_BUILD_SCRIPTS, CPackSignStaged.cmake), the uninstaller
# before the installer packs it and the installer once it is written (makensis' !uninstfinalize
# and !finalize), the MSI once wixl has built it (Msi.cmake).
set(CPACK_BREVIKON_NSIS_SIGN "")

# Signs <file> in place, where a certificate is named; a failed signature fails the package.
function(brevikon_sign file)
  if(NOT CPACK_BREVIKON_SIGN_PKCS12)
    return()
  endif()
  execute_process(COMMAND ${CPACK_BREVIKON_SIGN_COMMAND} -DSIGN_FILE=${file}
                          -P ${CPACK_BREVIKON_SIGN_SCRIPT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${file} could not be signed")
  endif()
endfunction()

if(CPACK_BREVIKON_SIGN_PKCS12)
  if(NOT CPACK_BREVIKON_SIGN_PASSWORD_FILE)
    message(FATAL_ERROR "BREVIKON_SIGN_PKCS12 needs BREVIKON_SIGN_PASSWORD_FILE, "
                        "the file that holds the certificate's password")
  endif()
  set(CPACK_BREVIKON_SIGN_COMMAND
      ${CPACK_BREVIKON_CMAKE_COMMAND} -DSIGN_PKCS12=${CPACK_BREVIKON_SIGN_PKCS12}
      -DSIGN_PASSWORD_FILE=${CPACK_BREVIKON_SIGN_PASSWORD_FILE}
      -DSIGN_TIMESTAMP=${CPACK_BREVIKON_SIGN_TIMESTAMP} -DSIGN_NAME=${CPACK_NSIS_DISPLAY_NAME}
      -DSIGN_URL=${CPACK_NSIS_URL_INFO_ABOUT})
  # For makensis, which hands the command to the shell with %1 as the file: every word quoted.
  set(nsis_command "")
  foreach(word IN LISTS CPACK_BREVIKON_SIGN_COMMAND ITEMS -DSIGN_FILE=%1 -P
               ${CPACK_BREVIKON_SIGN_SCRIPT})
    string(APPEND nsis_command " \"${word}\"")
  endforeach()
  string(STRIP "${nsis_command}" nsis_command)
  # A command that fails fails the installer's build.
  set(CPACK_BREVIKON_NSIS_SIGN
      "!uninstfinalize '${nsis_command}' = 0\n!finalize '${nsis_command}' = 0")
endif()
