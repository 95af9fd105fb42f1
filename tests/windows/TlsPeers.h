// The servers of tls_peer.py, which tls-test.sh starts and names in an environment variable as
// "kind=port ...": BREVIKON_TEST_TLS_PEERS (TLS from the first byte), BREVIKON_TEST_STLS_PEERS
// (after STLS).
#pragma once

#include <map>
#include <string>

// The port of each kind of server named in `variable`; none where it is not set.
std::map<std::string, int> TlsPeerPorts(const char* variable);
