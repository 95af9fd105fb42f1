# Signs one Windows program or installer in place with Authenticode (SHA-256), with Debian's
# osslsigncode and the provider's code-signing certificate:
#   cmake -DSIGN_FILE=<file> -DSIGN_PKCS12=<file.p12> -DSIGN_PASSWORD_FILE=<file>
#         [-DSIGN_TIMESTAMP=<url>] [-DSIGN_NAME=<text>] [-DSIGN_URL=<url>] -P Sign.cmake
# osslsigncode reads the certificate's password from its file itself, so the password is on no
# command line. A failed signature fails the build, and leaves the file as it was.
foreach(setting SIGN_FILE SIGN_PKCS12 SIGN_PASSWORD_FILE)
  if(NOT ${setting})
    message(FATAL_ERROR "Sign.cmake: ${setting} is not set")
  endif()
endforeach()
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "Signing ${SIGN_FILE} needs osslsigncode (Debian's osslsigncode)")
endif()
set(options -pkcs12 ${SIGN_PKCS12} -readpass ${SIGN_PASSWORD_FILE} -h sha256)
if(SIGN_NAME)
  list(APPEND options -n ${SIGN_NAME})
endif()
if(SIGN_URL)
  list(APPEND options -i ${SIGN_URL})
endif()
if(SIGN_TIMESTAMP)
  # An RFC 3161 time-stamp server: the signature stays valid after the certificate expires.
  list(APPEND options -ts ${SIGN_TIMESTAMP})
endif()
set(signed ${SIGN_FILE}.signed)
file(REMOVE ${signed})
execute_process(COMMAND ${OSSLSIGNCODE} sign ${options} -in ${SIGN_FILE} -out ${signed}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  file(REMOVE ${signed})
  message(FATAL_ERROR "osslsigncode could not sign ${SIGN_FILE}:\n${output}")
endif()
file(RENAME ${signed} ${SIGN_FILE})
message(STATUS "Signed ${SIGN_FILE}")
