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
add_library(brevikon_test_peer STATIC ${here}/ScriptedPop3Peer.cpp)
target_link_libraries(brevikon_test_peer PUBLIC brevikon_loopback Threads::Threads
                      PRIVATE brevikon_warnings)
unset(here)
