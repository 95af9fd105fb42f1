/*
 * Starts a child program and measures it from outside, through its CPU-time clock and its files
 * under /proc. Spawn gives the pid that the other functions take; AwaitExit or End must reap it,
 * and after that the number may belong to another process. AwaitIdle and AwaitRest both poll
 * CpuMs, the one for a process that uses next to no CPU time, the other for one whose work stays
 * below a given threshold. SwitchCounter keeps state between calls: Sample gathers the counters,
 * Count only sums what was gathered.
 */
#include "ProcessProbe.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {

std::string ProcPath(pid_t pid, const char* what) {
    return "/proc/" + std::to_string(pid) + "/" + what;
}

// The switches of one thread from its status file; -1 when it is gone.
long ThreadSwitches(const std::string& statusPath) {
    std::ifstream status(statusPath);
    long total = 0;
    int found = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            total += std::atol(line.c_str() + line.find(':') + 1);
            ++found;
        }
    }
    // A thread that ends during the read may leave one counter or none. Half a sum would distort
    // the total, so both lines must have been seen.
    return found == 2 ? total : -1;
}

} // namespace

pid_t Spawn(char** argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself and need not set errno, so the message is made
    // from the returned value.
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
        return -1;
    }
    return pid;
}

double CpuMs(pid_t pid) {
    clockid_t clock;
    timespec now{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &now) != 0)
        return -1;
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double StatCpuMs(pid_t pid) {
    std::ifstream file(ProcPath(pid, "stat"));
    std::string stat;
    std::getline(file, stat);
    // The name in brackets may hold blanks: the fields are counted from its closing bracket.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2)); // from field 3, the state
    std::string skipped;
    // Skips the eleven fields 3 to 13, so that the next two reads are field 14, utime, and field
    // 15, stime. At 100 ticks a second, 150 + 50 ticks come out as 2000 ms.
    for (int n = 3; n < 14; ++n)
        fields >> skipped;
    long utime = -1;
    long stime = -1;
    if (!(fields >> utime >> stime))
        return -1;
    return static_cast<double>(utime + stime) * 1e3 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long ResidentKib(pid_t pid) {
    std::ifstream status(ProcPath(pid, "status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

bool AwaitIdle(pid_t pid, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    constexpr auto step = std::chrono::milliseconds(10);
    const auto until = Clock::now() + limit;
    double last = CpuMs(pid);
    auto restedSince = Clock::now();
    while (Clock::now() < until) {
        std::this_thread::sleep_for(step);
        const double now = CpuMs(pid);
        if (now < 0)
            return false;
        if (now - last > 0.02) // 20 µs: anything more is work, not a clock reading's jitter
            restedSince = Clock::now();
        else if (Clock::now() - restedSince >= quiet)
            return true;
        // The comparison is with the look just before, not with the start of the rest: small costs
        // spread over many looks never add up to work.
        last = now;
    }
    return false;
}

std::optional<Clock::time_point> AwaitRest(pid_t pid, std::chrono::milliseconds quiet,
                                           std::chrono::milliseconds limit, double workMs) {
    constexpr auto step = std::chrono::milliseconds(2);
    constexpr std::size_t frame = 8; // looks in 16 ms
    const auto until = Clock::now() + limit;
    // The readings of the last frame, oldest first: with 8 kept and 2 ms between looks, the front
    // is about 16 ms old. It is never empty at a look, because each round pushes its own reading,
    // also after a clear.
    std::deque<double> recent{CpuMs(pid)};
    auto lastWork = Clock::now();
    while (Clock::now() < until) {
        std::this_thread::sleep_for(step);
        const double now = CpuMs(pid);
        if (now < 0)
            return std::nullopt;
        if (now - recent.front() > workMs) {
            lastWork = Clock::now();
            recent.clear(); // the work counts once
        } else if (Clock::now() - lastWork >= quiet) {
            return lastWork;
        }
        recent.push_back(now);
        if (recent.size() > frame)
            recent.pop_front();
    }
    return std::nullopt;
}

bool AwaitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    do {
        const pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
        // ECHILD means there is no such child to wait for, one reaped earlier for instance, and
        // counts as ended. The loop tests its time last, so even a limit of zero gets one look.
        if (ended == pid || (ended < 0 && errno == ECHILD))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < until);
    return false;
}

void End(pid_t pid) {
    ::kill(pid, SIGTERM);
    if (AwaitExit(pid, std::chrono::seconds(1)))
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void SwitchCounter::Sample() {
    const std::string tasks = ProcPath(m_pid, "task");
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const long tid = std::atol(entry->d_name);
        const long switches = ThreadSwitches(tasks + "/" + entry->d_name + "/status");
        if (switches < 0)
            continue;
        // Threads of the first sample ran before the count began, so they start from their present
        // value. One met later starts from 0: first seen with 40 switches, it adds 40 at once.
        if (!m_start.count(tid))
            m_start[tid] = m_first ? switches : 0;
        m_last[tid] = switches;
    }
    ::closedir(dir);
    m_first = false;
}

long SwitchCounter::Count() const {
    long total = 0;
    for (const auto& [tid, last] : m_last)
        total += last - m_start.at(tid);
    return total;
}

} // namespace bench
