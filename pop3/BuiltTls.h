// The TLS mode this program was built with (BREVIKON_TLS, passed in by the build).
#pragma once

#include "TlsMode.h"

#ifndef BREVIKON_TLS_MODE
#error "BREVIKON_TLS_MODE names the build's TLS mode; the build sets it"
#endif

inline constexpr TlsMode kBuiltTlsMode = TlsMode::BREVIKON_TLS_MODE;
