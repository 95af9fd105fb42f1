// The framework's types whose form depends on the platform: on GTK an icon handle is the
// toolkit's icon itself.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;

class wxIcon;
// Icons are shared program resources; nobody who holds one destroys it.
using HICON = const wxIcon*;
