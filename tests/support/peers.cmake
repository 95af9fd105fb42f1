# The loopback listeners and the scripted POP3 peer, on the platform's own sockets
# (PeerSockets${BREVIKON_OS}.cpp): for the tests of both platforms, the benchmarks and the fuzz
# targets. Included by the top-level CMakeLists.txt before any of them.
set(here ${CMAKE_CURRENT_LIST_DIR})
add_library(brevikon_loopback STATIC ${here}/LoopbackListener.cpp
                                     ${here}/PeerSockets${BREVIKON_OS}.cpp)
target_include_directories(brevikon_loopback PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(brevikon_loopback PRIVATE brevikon_warnings)
if(WIN32)
  target_link_libraries(brevikon_loopback PUBLIC ws2_32)
endif()
# The peer's TLS (PeerTls${BREVIKON_OS}.cpp) is GnuTLS on POSIX, whatever the build's own TLS.
add_library(brevikon_test_peer STATIC ${here}/ScriptedPop3Peer.cpp
                                      ${here}/PeerTls${BREVIKON_OS}.cpp)
target_link_libraries(brevikon_test_peer PUBLIC brevikon_loopback Threads::Threads
                      PRIVATE brevikon_warnings)
if(NOT WIN32)
  pkg_check_modules(TEST_PEER_GNUTLS REQUIRED IMPORTED_TARGET gnutls)
  target_link_libraries(brevikon_test_peer PRIVATE PkgConfig::TEST_PEER_GNUTLS)
endif()
unset(here)
