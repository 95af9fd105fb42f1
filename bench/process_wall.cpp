// Real time of a program that runs and ends by itself, from its start to its end.
//
//   process_wall COMMAND [ARGUMENT]...
//
// Starts COMMAND (its standard output on /dev/null, its errors on ours) and waits for its end.
// Prints one line: wall_ms (from just before the start to the moment it was reaped) and status
// (its exit status). Exit status 1 when the program could not start, did not end within 30 s or
// ended with a status other than 0.
#include "ProcessProbe.h"

#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: process_wall COMMAND [ARGUMENT]...\n");
        return 2;
    }
    const auto start = Clock::now();
    const pid_t pid = Spawn(argv + 1);
    if (pid < 0)
        return 1;
    int status = 0;
    const auto limit = start + std::chrono::seconds(30);
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < limit)
        ::usleep(100);
    const std::chrono::duration<double, std::milli> wall = Clock::now() - start;
    if (ended != pid) {
        std::fprintf(stderr, "process_wall: %s did not end in time\n", argv[1]);
        End(pid);
        return 1;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("wall_ms=%.3f status=%d\n", wall.count(), code);
    return code == 0 ? 0 : 1;
}
