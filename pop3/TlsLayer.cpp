// What the TLS layers of every platform share.
#include "TlsLayer.h"

#include <cstdio>

void TlsLayer::SetFailure(const char* first, const char* second) {
    std::snprintf(m_failure, sizeof m_failure, "%s%s", first, second);
}
