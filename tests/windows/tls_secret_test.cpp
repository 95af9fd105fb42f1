// The password's copies over TLS on Windows: after a log-in through Schannel against the trusted
// server of tls_peer.py and the end of the connection, no writable page of the process that
// Windows shows holds the password any more. The password is made up here and kept masked but
// for the log-in itself, so that the search finds only what the log-in left. (Under Wine the
// pages of the host's GnuTLS, which Wine's Schannel calls, are not among them.)
#include "TlsPeers.h"
#include "framework/Wipe.h"
#include "pop3/BuiltTls.h"
#include "pop3/LoginExchange.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <random>
#include <string_view>
#include <windows.h>

namespace {

constexpr unsigned char kMask = 0x5A;
constexpr std::size_t kLength = 16;
constexpr std::size_t kTail = 10; // a copy whose front a later line overwrote counts too

// The places in the committed, writable pages of this process where the last kTail bytes of the
// masked password stand, compared byte by byte so that no unmasked copy is made for the search.
int CountPlaces(const unsigned char* masked) {
    const unsigned char* tail = masked + kLength - kTail;
    constexpr DWORD kWritable =
        PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    int places = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State != MEM_COMMIT || !(region.Protect & kWritable) ||
            (region.Protect & PAGE_GUARD))
            continue;
        const auto* bytes = static_cast<const unsigned char*>(region.BaseAddress);
        for (std::size_t i = 0; i + kTail <= region.RegionSize; ++i) {
            std::size_t k = 0;
            while (k < kTail && bytes[i + k] == (tail[k] ^ kMask))
                ++k;
            places += k == kTail ? 1 : 0;
        }
    }
    return places;
}

// One log-in with a fresh password, and then the search; `keep` leaves the test's own copy, to
// show that the search finds one.
int PlacesAfterLogIn(int port, bool keep) {
    std::random_device random;
    unsigned char masked[kLength];
    for (unsigned char& byte : masked)
        byte = static_cast<unsigned char>('a' + random() % 26) ^ kMask;
    char password[kLength];
    for (std::size_t i = 0; i < kLength; ++i)
        password[i] = static_cast<char>(masked[i] ^ kMask);
    {
        CLoginExchange exchange(5);
        exchange.Run(ServerAddress{"pop3.veldra.example", port, kBuiltTlsMode},
                     "kunde@veldra.example", std::string_view(password, kLength));
        EXPECT_EQ(exchange.Outcome(), LoginOutcome::kLoggedIn);
    }
    if (!keep)
        WipeBytes(password, sizeof password);
    const int places = CountPlaces(masked);
    WipeBytes(password, sizeof password);
    return places;
}

TEST(TlsSecrets, NoCopyOfThePasswordAfterTheLogIn) {
    const auto peers = TlsPeerPorts(kBuiltTlsMode == TlsMode::kStls ? "BREVIKON_TEST_STLS_PEERS"
                                                                    : "BREVIKON_TEST_TLS_PEERS");
    if (peers.empty())
        GTEST_SKIP() << "no TLS peers given";
    EXPECT_GE(PlacesAfterLogIn(peers.at("trusted"), true), 1);
    EXPECT_EQ(PlacesAfterLogIn(peers.at("trusted"), false), 0);
}

} // namespace
