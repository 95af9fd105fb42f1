# Installation into the usual places under the prefix, and the Debian package built from it:
#   cmake --install <build> [--prefix /usr]      cpack -G DEB --config <build>/CPackConfig.cmake
# Included from the top-level CMakeLists.txt once the target brevikon exists. The desktop entry,
# the metainfo, the icons and the manual page have their install rules in data/.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Rfc2822Date.cmake)

# Everything a user's system gets belongs to the component "brevikon", and the package holds that
# component alone: whatever else may ever install itself into the build (a library fetched for
# the tests, say) stays out of it.
install(TARGETS brevikon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT brevikon)
# The program with the windows, which only the command starts: in the package's own directory.
install(TARGETS brevikon_dialog RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/brevikon
        COMPONENT brevikon)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevikon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brevikon developers <dev@brevikon.invalid>")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};brevikon;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The program ships without its debugging information.
set(CPACK_STRIP_FILES ON)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "log in to the VELDRA mailbox before sending e-mail")
# One line of the description per line of the control file; an empty line starts a paragraph.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Brevikon logs you in to your VELDRA mailbox over POP3, so that the provider's\n"
       "mail server accepts the e-mail you send afterwards. Confirm your address and\n"
       "password in its one dialog, and one message tells you whether the log-in\n"
       "succeeded.\n"
       "\n"
       "It can remember the address and the password for the next start. The password\n"
       "is sealed with a key that the desktop's keyring keeps.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are what dpkg-shlibdeps finds the program linked against, with the versions
# its symbols need. The architecture is left to CPack, which asks dpkg (dpkg --print-architecture)
# on the machine that builds the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GTK draws the check box's mark from an SVG picture, which takes the SVG loader of GdkPixbuf: no
# library links it, so dpkg-shlibdeps cannot find it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS librsvg2-common)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The package's documentation: the copyright file, machine-readable, and the Debian changelog with
# an entry for this version, dated with the release's date in the metainfo, so that the version and
# the date are each written in one place. The program's own developers package it, so the package
# is native (its version has no Debian revision) and its changelog is changelog.gz.
set(metainfo ${PROJECT_SOURCE_DIR}/data/brevikon.metainfo.xml.in)
file(STRINGS ${metainfo} metainfo_release REGEX "<release version=\"@PROJECT_VERSION@\"")
if(NOT metainfo_release MATCHES "date=\"([0-9]+)-([0-9]+)-([0-9]+)\"")
  message(FATAL_ERROR "${metainfo}: the release of this version has no date: ${metainfo_release}")
endif()
brevikon_rfc2822_date(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} BREVIKON_RELEASE_DATE)
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${doc_dir}/changelog @ONLY)
# gzip -n: no name or time stamp, so the bytes depend on the text alone.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
                   COMMAND ${GZIP} -9 -n -c changelog > changelog.gz
                   WORKING_DIRECTORY ${doc_dir}
                   DEPENDS ${doc_dir}/changelog
                   COMMENT "Compressing the Debian changelog")
add_custom_target(brevikon_changelog ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT brevikon)

# The package records each directory with the mode it has in the staging tree, and the directories
# that an installation creates on its way get the mode the umask leaves (0700 under umask 077).
# Before the package is made, every staged directory becomes 0755, whatever the umask of the shell
# that runs cpack.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CPackDirectoryModes.cmake @ONLY CONTENT [[
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                     WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
]])
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/CPackDirectoryModes.cmake)

include(CPack)
