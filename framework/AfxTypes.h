// The basic vocabulary of the classic dialog framework the program is written in.
#pragma once

#include <cstdint>

using BOOL = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using UINT = unsigned int;
using WORD = std::uint16_t;
using LPARAM = std::intptr_t;
using INT_PTR = std::intptr_t;

// DWORD and HICON: posix/AfxPlatformTypes.h or win32/AfxPlatformTypes.h, chosen by the build.
#include "AfxPlatformTypes.h"

using HCURSOR = HICON;

// Command ids of the standard buttons, which are also the results of DoModal.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Message box types: the program only ever shows boxes with one OK button.
constexpr UINT MB_OK = 0;

// The framework's help command.
constexpr UINT ID_HELP = 0xE146;
