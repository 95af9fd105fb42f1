// Throughput of the line transport: a peer streams many lines over loopback, and the connection
// takes them one by one, either through ReadLine or through one WaitFor that drops every line
// until the last one carries the marker. The argument is the length of a line; 1 is the flood of
// lines "x" of run-comparisons.sh.
#include "pop3/CPop3Connection.h"
#include "tests/support/ScriptedPop3Peer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 20000;

std::string Stream(std::size_t lineLength, const std::string& lastLine) {
    const std::string line = std::string(lineLength, 'x') + "\r\n";
    std::string stream;
    stream.reserve(line.size() * kLines + lastLine.size());
    for (int i = 1; i < kLines; ++i)
        stream += line;
    return stream + lastLine;
}

// A peer that sends `stream` and hangs up, and a connection to it; set up outside the timing.
struct Link {
    explicit Link(const std::string& stream) : peer({pop3test::Send(stream), pop3test::HangUp()}) {
        connected = connection->Connect("127.0.0.1", peer.Port()) == CPop3Connection::kConnected;
    }
    pop3test::ScriptedPop3Peer peer;
    std::unique_ptr<CPop3Connection> connection = std::make_unique<CPop3Connection>();
    bool connected = false;
};

void Count(benchmark::State& state, std::size_t streamSize) {
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(streamSize));
}

void ReadLines(benchmark::State& state) {
    const auto lineLength = static_cast<std::size_t>(state.range(0));
    const std::string stream = Stream(lineLength, std::string(lineLength, 'x') + "\r\n");
    char line[CPop3Connection::kTextSize];
    for (auto _ : state) {
        state.PauseTiming();
        auto link = std::make_unique<Link>(stream);
        state.ResumeTiming();
        int lines = 0;
        // Each call makes at most one receive; the bound only guards against lost lines.
        for (int calls = 0; lines < kLines && calls < 4 * kLines; ++calls)
            lines += link->connection->ReadLine(line, sizeof line) > 0;
        state.PauseTiming();
        if (!link->connected || lines != kLines)
            state.SkipWithError("lines were lost");
        link.reset();
        state.ResumeTiming();
    }
    Count(state, stream.size());
}

void WaitThroughLines(benchmark::State& state) {
    const auto lineLength = static_cast<std::size_t>(state.range(0));
    const std::string stream = Stream(lineLength, "+OK last\r\n");
    for (auto _ : state) {
        state.PauseTiming();
        auto link = std::make_unique<Link>(stream);
        state.ResumeTiming();
        const int found = link->connection->WaitFor("+OK", 10);
        state.PauseTiming();
        if (!link->connected || found != 1)
            state.SkipWithError("the last line did not match");
        link.reset();
        state.ResumeTiming();
    }
    Count(state, stream.size());
}

// The line lengths, and a fixed count of rounds: each makes a connection of its own, outside the
// timing, and one that is timed in microseconds would otherwise be run until the closed
// connections waiting out their time on the loopback make every further bind slow.
void Settings(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1)->Arg(8)->Arg(64)->Arg(500)->Iterations(200)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(ReadLines)->Apply(Settings);
BENCHMARK(WaitThroughLines)->Apply(Settings);
