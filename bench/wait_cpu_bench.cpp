// The CPU time a reply wait costs while the peer stays silent. The wait sleeps in poll until
// data or its deadline, so the CPU time it takes is a tiny fraction of the time it waits.
//
// Columns: Time is the real time of one wait, CPU the waiting thread's CPU time; the counters
// give the CPU time per wait in milliseconds and the share of a core the wait keeps busy.
#include "pop3/CPop3Connection.h"
#include "tests/support/ScriptedPop3Peer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double RealSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SilentPeerWait(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    pop3test::ScriptedPop3Peer peer({}); // accepts, then never answers
    auto connection = std::make_unique<CPop3Connection>();
    if (connection->Connect("127.0.0.1", peer.Port()) != CPop3Connection::kConnected) {
        state.SkipWithError("no connection to the peer");
        return;
    }
    double cpu = 0;
    double real = 0;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const double realStart = RealSeconds();
        benchmark::DoNotOptimize(connection->WaitFor("+OK", seconds));
        cpu += ThreadCpuSeconds() - cpuStart;
        real += RealSeconds() - realStart;
    }
    const auto waits = static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_wait"] = cpu * 1000 / waits;
    state.counters["cpu_share"] = real > 0 ? cpu / real : 0;
}

} // namespace

BENCHMARK(SilentPeerWait)->Arg(2)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
