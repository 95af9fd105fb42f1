# What the Windows build adds to every program of ours: one file that needs nothing beside it.
# Everything is linked statically (the C++ and GCC run-time libraries and winpthread included),
# so brevikon.exe imports only the system's own DLLs. The stack protector's library comes along
# statically too. Windows 7 and later; the socket wait uses select (framework/SocketsWin32.cpp).
add_library(brevikon_hardening INTERFACE)
target_compile_definitions(brevikon_hardening INTERFACE _WIN32_WINNT=0x0601 WINVER=0x0601
                           NOMINMAX)
target_compile_options(brevikon_hardening INTERFACE -fstack-protector-strong)
target_link_options(brevikon_hardening INTERFACE -static -static-libgcc -static-libstdc++
                    -fstack-protector-strong)
