// Where the log-in goes: BREVIKON_SERVER, and the line that refuses a value it cannot use.
#include "pop3/ServerAddress.h"

#include "pop3/BuiltTls.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// The refusal shows the value as it stands where it is harmless, and escaped where it would
// reach the terminal as a control sequence or break the line.
TEST(LoginServer, ARefusedValueIsShownWithItsControlCharactersEscaped) {
    const struct {
        std::string value, shown;
    } cases[] = {
        {"host:port", "host:port"},
        {"a b", "a b"},
        {"\x1B]0;owned\x07:port", "\\x1B]0;owned\\x07:port"},
        {"\x1B[2J\x1B[H:x", "\\x1B[2J\\x1B[H:x"},
        {"evil\nbrevikon: logged in:0", "evil\\x0Abrevikon: logged in:0"},
        {"q\"uote:", "q\\x22uote:"},
        {"\xFF:", "\\xFF:"},
    };
    for (const auto& c : cases) {
        setenv("BREVIKON_SERVER", c.value.c_str(), 1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LoginServer().has_value()) << c.shown;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "brevikon: BREVIKON_SERVER=\"" + c.shown +
                      "\" is not \"host\" or \"host:port\"\n");
    }
    unsetenv("BREVIKON_SERVER");
}

// The build's TLS mode goes with every server, and decides the port where none is given: 995 for
// POP3S, 110 otherwise; a port that is given stands.
TEST(LoginServer, CarriesTheBuildsTlsModeAndItsDefaultPort) {
    const int port = kBuiltTlsMode == TlsMode::kPop3s ? 995 : 110;
    const struct {
        const char* value; // nullptr: BREVIKON_SERVER unset
        ServerAddress expected;
    } cases[] = {
        {nullptr, {BREVIKON_SERVER_HOST, port, kBuiltTlsMode}},
        {"", {BREVIKON_SERVER_HOST, port, kBuiltTlsMode}},
        {"mail.example", {"mail.example", port, kBuiltTlsMode}},
        {"127.0.0.1:2110", {"127.0.0.1", 2110, kBuiltTlsMode}},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv("BREVIKON_SERVER", c.value, 1);
        else
            unsetenv("BREVIKON_SERVER");
        EXPECT_EQ(LoginServer(), c.expected) << (c.value ? c.value : "(unset)");
    }
    unsetenv("BREVIKON_SERVER");
}

} // namespace
