# The Windows packages, built from the Windows build with Debian's nsis (makensis):
#   cpack --config <build>/CPackConfig.cmake
# leaves brevikon-<version>-win64.exe, the installer (cmake/windows/NSIS.template.in), and
# brevikon-<version>-win64.zip, the same files for users who may not run installers, in the
# current directory. Both hold brevikon.exe, README.txt and LICENCE.txt; the installer adds its
# uninstaller, the Start-menu entry and, as an unticked option, the scheduled log-in.
# Included from the top-level CMakeLists.txt once the target brevikon exists.
set(package_dir ${CMAKE_BINARY_DIR}/package)

# Texts for Windows: CRLF line ends, which every Windows editor shows as lines.
configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt.in ${package_dir}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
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

set(CPACK_GENERATOR NSIS ZIP)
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
set(CPACK_RESOURCE_FILE_LICENSE ${package_dir}/LICENCE.txt)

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

include(CPack)
