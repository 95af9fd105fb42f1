// What the desktop measurements read of a program they started: its CPU time, its context
// switches, its resident memory; and how they start and end it.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <sys/types.h>

namespace bench {

using Clock = std::chrono::steady_clock;

// Starts argv[0] (looked up in PATH) with stdin and stdout on /dev/null; stderr stays ours.
// Returns the pid, or -1 after a message on stderr.
pid_t Spawn(char** argv);

// User + system CPU time of the whole process, every thread included (also those that have
// ended), in milliseconds, read from its CPU-time clock at nanosecond resolution; negative when
// the process is gone.
double CpuMs(pid_t pid);

// The same sum from /proc/PID/stat (utime + stime), in milliseconds; the kernel counts it in
// clock ticks (10 ms), so it serves as a cross-check only. Negative when unreadable.
double StatCpuMs(pid_t pid);

// VmRSS of /proc/PID/status in KiB; -1 when unreadable.
long ResidentKib(pid_t pid);

// Waits until the process has used no CPU time for `quiet`, up to `limit`; false when it never
// came to rest in that time (or ended).
bool AwaitIdle(pid_t pid, std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

// Waits until the process has done no work for `quiet`, up to `limit`, and returns the moment its
// last work was seen (to within a few milliseconds); nullopt when it never came to rest in that
// time (or ended). Work is more than `workMs` of CPU time within one frame of the display
// (16 ms): an animation frame costs a millisecond or more, while a timer that wakes the program
// to find nothing to do costs a few microseconds.
std::optional<Clock::time_point> AwaitRest(pid_t pid, std::chrono::milliseconds quiet,
                                           std::chrono::milliseconds limit, double workMs);

// True when the process ended within `limit` (it is then reaped).
bool AwaitExit(pid_t pid, std::chrono::milliseconds limit);

// Ends the process: SIGTERM, and SIGKILL if it is still there after a second; reaps it.
void End(pid_t pid);

// Counts the voluntary and involuntary context switches (wake-ups) of every thread of a process
// from /proc/PID/task/*/status. Each Sample() notes every thread's counters; Count() is what all
// threads added since the first sample. A thread that starts later counts from zero; one that
// ends counts up to its last sample, so sample often enough.
class SwitchCounter {
public:
    explicit SwitchCounter(pid_t pid) : m_pid(pid) {}
    void Sample();
    long Count() const;
    // How many threads the samples have seen.
    std::size_t Threads() const { return m_last.size(); }

private:
    pid_t m_pid;
    bool m_first = true;
    std::map<long, long> m_start; // per thread id: switches at the first sample that saw it
    std::map<long, long> m_last;  // per thread id: switches at the latest sample that saw it
};

} // namespace bench
