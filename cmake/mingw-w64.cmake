# Cross-building Brevikon for 64-bit Windows on Debian, with Debian's MinGW-w64 (the -posix
# compilers, whose C++ library has std::thread) and the static wxWidgets for MSW that
# scripts/build-wxmsw.sh builds from Debian's source. The cross-built test programs run under
# Wine through tests/windows/wine-run.sh. scripts/deps.sh windows installs all of it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)

# Where build-wxmsw.sh left wxWidgets: $BREVIKON_CACHE, else $XDG_CACHE_HOME/brevikon, else
# ~/.cache/brevikon; "wxmsw" there points to the newest build.
if(DEFINED ENV{BREVIKON_CACHE})
  set(brevikon_cache "$ENV{BREVIKON_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(brevikon_cache "$ENV{XDG_CACHE_HOME}/brevikon")
else()
  set(brevikon_cache "$ENV{HOME}/.cache/brevikon")
endif()
set(BREVIKON_WXMSW_PREFIX "${brevikon_cache}/wxmsw" CACHE PATH
    "wxWidgets for MSW, as scripts/build-wxmsw.sh installs it")
set(wxWidgets_CONFIG_EXECUTABLE "${BREVIKON_WXMSW_PREFIX}/bin/wx-config" CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw} "${BREVIKON_WXMSW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
# BOTH: FindwxWidgets looks for wx/version.h by the absolute paths wx-config names.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run.sh")
