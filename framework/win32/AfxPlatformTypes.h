// The framework's types whose form depends on the platform: on Windows they are the system's own
// (as <windef.h> declares them, which the toolkit's headers bring along in some files), so that
// both declarations agree.
#pragma once

using DWORD = unsigned long;

// Icons are shared program resources; nobody who holds one destroys it.
struct HICON__;
using HICON = HICON__*;
