# Run by CPack once it has staged the files of a package and before it packs them: with a
# code-signing certificate, each program staged is signed (CPackWindows.cmake).
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
foreach(program IN LISTS programs)
  brevikon_sign(${program})
endforeach()
