# The Windows packages, built from the Windows build with Debian's nsis (makensis):
#   cpack --config <build>/CPackConfig.cmake
# leaves brevikon-<version>-win64.exe, the installer (cmake/windows/NSIS.template.in),
# brevikon-<version>-win64.zip, the same files for users who may not run installers, and
# brevikon-<version>-win64.msi, the per-machine package for deployment (cmake/windows/Msi.cmake,
# with Debian's wixl), in the current directory. All hold brevikon.exe, README.txt and
# LICENCE.txt; the installer adds its uninstaller, the Start-menu entry and, as an unticked
# option, the scheduled log-in; the MSI adds the Start-menu entry for all users and, asked for
# with SCHEDULEDLOGIN=1, the scheduled log-in for every user.
#
# With -DBREVIKON_SIGN_PKCS12=<file.p12> and -DBREVIKON_SIGN_PASSWORD_FILE=<file> every program
# and package is signed with that code-signing certificate (cmake/windows/CPackWindows.cmake), each
# before it is packed into the next.
# Included from the top-level CMakeLists.txt once the target brevikon exists.
set(package_dir ${CMAKE_BINARY_DIR}/package)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(BREVIKON_PYTHON ${Python3_EXECUTABLE})
include(${CMAKE_CURRENT_LIST_DIR}/windows/WindowsText.cmake)

# Texts for Windows: CRLF line ends, which every Windows editor shows as lines, and a
# byte-order mark, by which Notepad reads the German text as UTF-8.
configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt.in ${package_dir}/README.txt.utf8
               @ONLY)
windows_text(${package_dir}/README.txt.utf8 ${package_dir}/README.txt utf-8-sig)

# A licence for the installer's first page, where the provider gives one.
set(BREVIKON_LICENCE_FILE "" CACHE FILEPATH
    "A licence text (UTF-8) that the Windows installer asks to accept (none: no such page)")
# CPack writes the page's text (cmake/windows/CPackWindows.cmake), so that `cpack -D
# CPACK_BREVIKON_LICENCE_FILE=<file>` may give another.
set(CPACK_BREVIKON_LICENCE_FILE ${BREVIKON_LICENCE_FILE})
set(CPACK_BREVIKON_PYTHON ${Python3_EXECUTABLE})
# The licence, as the Debian package's copyright file states it: its copyright and licence.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/copyright copyright_lines)
set(BREVIKON_LICENCE "")
foreach(line IN LISTS copyright_lines)
  if(line MATCHES "^Copyright: (.*)$")
    set(CPACK_BREVIKON_COPYRIGHT "Copyright ${CMAKE_MATCH_1}")
    string(APPEND BREVIKON_LICENCE "${CPACK_BREVIKON_COPYRIGHT}\n")
  elseif(line MATCHES "^ (.+)$")
    string(APPEND BREVIKON_LICENCE "${CMAKE_MATCH_1}\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${package_dir}/LICENCE.txt CONTENT "@BREVIKON_LICENCE@" @ONLY
     NEWLINE_STYLE CRLF)

install(TARGETS brevikon RUNTIME DESTINATION . COMPONENT brevikon)
install(FILES ${package_dir}/README.txt ${package_dir}/LICENCE.txt DESTINATION .
        COMPONENT brevikon)

set(BREVIKON_SIGN_PKCS12 "" CACHE FILEPATH
    "The provider's code-signing certificate and key (PKCS#12) that signs the Windows packages")
set(BREVIKON_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "The file that holds the password of BREVIKON_SIGN_PKCS12, read when signing")
set(BREVIKON_SIGN_TIMESTAMP "" CACHE STRING
    "An RFC 3161 time-stamp server for the signatures (none: signatures without a time stamp)")
if(BREVIKON_SIGN_PKCS12)
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  message(STATUS "Windows packages: signed with ${BREVIKON_SIGN_PKCS12}")
else()
  message(STATUS "Windows packages: unsigned (no -DBREVIKON_SIGN_PKCS12)")
endif()
# The settings reach CPack as its own variables, so that `cpack -D` may name another certificate.
set(CPACK_BREVIKON_SIGN_PKCS12 ${BREVIKON_SIGN_PKCS12})
set(CPACK_BREVIKON_SIGN_PASSWORD_FILE ${BREVIKON_SIGN_PASSWORD_FILE})
set(CPACK_BREVIKON_SIGN_TIMESTAMP ${BREVIKON_SIGN_TIMESTAMP})
set(CPACK_BREVIKON_CMAKE_COMMAND ${CMAKE_COMMAND})
set(CPACK_BREVIKON_SIGN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/windows/Sign.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/windows/CPackWindows.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows/CPackSignStaged.cmake)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows/Msi.cmake)
set(CPACK_PACKAGE_NAME brevikon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR VELDRA)
set(CPACK_PACKAGE_FILE_NAME brevikon-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Brevikon)
# The key of the entry in Apps and features: the same for every version, so that a newer one
# installed over an older one replaces its entry.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Brevikon)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};brevikon;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_NSIS_DISPLAY_NAME "VELDRA Brevikon")
set(CPACK_NSIS_URL_INFO_ABOUT ${BREVIKON_HOMEPAGE})
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
set(CPACK_BREVIKON_ICON ${PROJECT_SOURCE_DIR}/ui/resources/brevikon.ico)

# The scheduled log-in (data/windows/brevikon-login.xml.in): the installer writes the task's
# XML beside the program, line by line, with the task's name, the user ($4) and the program ($5)
# filled in, for schtasks /Create /XML. The lines that write it are an NSIS file of their own,
# which the installer's script includes.
set(CPACK_BREVIKON_TASK_NAME "VELDRA Brevikon log-in")
set(CPACK_BREVIKON_TASK_FILE brevikon-login.xml)
set(CPACK_BREVIKON_TASK_WRITER ${package_dir}/write-task.nsh)
file(STRINGS ${PROJECT_SOURCE_DIR}/data/windows/brevikon-login.xml.in task_lines)
set(task_writer "; Written by cmake/PackageWindows.cmake from data/windows/brevikon-login.xml.in\n")
foreach(line IN LISTS task_lines)
  # In an NSIS string, $ starts a variable and $\" is a quote.
  string(REPLACE "$" "$$" line "${line}")
  string(REPLACE "\"" "$\\\"" line "${line}")
  string(REPLACE "@TASK_NAME@" "${CPACK_BREVIKON_TASK_NAME}" line "${line}")
  string(REPLACE "@TASK_USER@" "$4" line "${line}")
  string(REPLACE "@TASK_COMMAND@" "$5" line "${line}")
  string(APPEND task_writer "FileWriteUTF16LE $0 \"${line}$\\r$\\n\"\n")
endforeach()
file(CONFIGURE OUTPUT ${CPACK_BREVIKON_TASK_WRITER} CONTENT "${task_writer}")

# The MSI's scheduled log-in: the same task for every user who logs on (the users' group, no one
# user), with the program in the MSI's folder in Program Files.
set(CPACK_BREVIKON_MSI_TASK ${package_dir}/msi/${CPACK_BREVIKON_TASK_FILE})
set(msi_task "")
set(task_section "")
foreach(line IN LISTS task_lines)
  if(line MATCHES "<(LogonTrigger|Principal)[ >]")
    set(task_section ${CMAKE_MATCH_1})
  endif()
  if(line MATCHES "@TASK_USER@")
    if(task_section STREQUAL "Principal")
      string(REGEX REPLACE "<UserId>.*</UserId>" "<GroupId>S-1-5-32-545</GroupId>" line "${line}")
    else()
      continue() # any user's log-on
    endif()
  endif()
  string(APPEND msi_task "${line}\n")
endforeach()
string(REPLACE "@TASK_NAME@" "${CPACK_BREVIKON_TASK_NAME}" msi_task "${msi_task}")
string(REPLACE "@TASK_COMMAND@" "%ProgramFiles%\\${CPACK_PACKAGE_INSTALL_DIRECTORY}\\brevikon.exe"
       msi_task "${msi_task}")
# As the installer writes its own: UTF-16, little-endian, with CRLF line ends.
file(CONFIGURE OUTPUT ${package_dir}/msi/task.xml.utf8 CONTENT "${msi_task}")
windows_text(${package_dir}/msi/task.xml.utf8 ${CPACK_BREVIKON_MSI_TASK} utf-16)

include(CPack)
