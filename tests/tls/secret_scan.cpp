// A program of its own for the TLS secret test: reads an address and a password from standard
// input (two lines), logs in over the build's TLS at the server given as argument, wipes its own
// copy of the password, then searches every writable page of its memory for the password's last
// kTail bytes (a copy whose front a later line overwrote counts too) and prints the outcome and
// the number of places they were found. Reading its input with read(2) into
// one buffer keeps every copy that is not the program's own out of the search.
//   tls_secret_scan <host> <port> [--keep]   (--keep: its own copy stays, to prove the search)
#include "framework/Wipe.h"
#include "pop3/BuiltTls.h"
#include "pop3/LoginExchange.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr unsigned char kMask = 0x5A;
constexpr std::size_t kTail = 10;

// The places in the writable mappings where the bytes of `masked` (each xor kMask) stand.
int CountPlaces(const unsigned char* masked, std::size_t length) {
    std::ifstream maps("/proc/self/maps");
    const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return -1;
    int places = 0;
    std::string line;
    std::string page;
    while (std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3 || perms[1] != 'w')
            continue;
        page.resize(end - start);
        const ssize_t got = pread(memory, page.data(), page.size(), static_cast<off_t>(start));
        for (ssize_t i = 0; got > 0 && i + static_cast<ssize_t>(length) <= got; ++i) {
            std::size_t k = 0;
            while (k < length && static_cast<unsigned char>(page[i + k]) == (masked[k] ^ kMask))
                ++k;
            places += k == length ? 1 : 0;
        }
        WipeBytes(page.data(), page.size());
    }
    close(memory);
    return places;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "--keep") == 0))
        return 2;
    char input[512] = {};
    std::size_t used = 0;
    for (ssize_t got;
         used + 1 < sizeof input && (got = read(0, input + used, sizeof input - 1 - used)) > 0;)
        used += static_cast<std::size_t>(got);
    char* newline = std::strchr(input, '\n');
    if (!newline)
        return 2;
    *newline = '\0';
    const char* password = newline + 1;
    const std::size_t length = std::strcspn(password, "\n");
    input[newline + 1 - input + length] = '\0';

    if (length < kTail || length > 255)
        return 2;
    unsigned char masked[kTail] = {};
    for (std::size_t i = 0; i < kTail; ++i)
        masked[i] = static_cast<unsigned char>(password[length - kTail + i]) ^ kMask;
    LoginOutcome outcome;
    {
        CLoginExchange exchange;
        exchange.Run(ServerAddress{argv[1], std::atoi(argv[2]), kBuiltTlsMode}, input,
                     std::string_view(password, length));
        outcome = exchange.Outcome();
    }
    if (argc == 3)
        WipeBytes(input, sizeof input);
    std::printf("%d %d\n", static_cast<int>(outcome), CountPlaces(masked, kTail));
    return 0;
}
