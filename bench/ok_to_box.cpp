// CPU time of a log-in program from its OK to its outcome box.
//
//   ok_to_box [--prepare SHELL_COMMAND] TITLE BOX_TITLE TIMEOUT_S COMMAND [ARGUMENT]...
//
// Starts COMMAND and waits for its window titled TITLE to come with the keyboard focus. Runs
// SHELL_COMMAND, if given (to type into the fields, say), and waits until the program has come to
// rest. Then reads the program's CPU time (all threads), presses Return, which confirms the
// dialog, and waits for the next window to come: the CPU time is read again the moment its map
// arrives, and once more when the program has come to rest with the box up (300 ms without
// work: no 16 ms with more than kWorkMs of CPU time). Presses Return once more to close the box and
// waits for the program to end.
//
// Prints one line: cpu_ms (CPU time from the key to the box, from the process's CPU clock),
// stat_ms (the same from /proc/PID/stat, in clock ticks, as a cross-check), real_ms (time from
// the key to the box), rest_cpu_ms (CPU time from the key until the program rests) and rest_ms
// (time from the key to the last work seen before the rest). Exit status 1 when the dialog or the
// box did not come within TIMEOUT_S seconds, or the box that came was not titled BOX_TITLE (its
// title goes to stderr).
#include "DesktopWatch.h"
#include "ProcessProbe.h"

#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Less CPU time than an animation frame of GTK takes (a millisecond or more), more than a timer
// that finds nothing to do (microseconds).
constexpr double kWorkMs = 0.3;

} // namespace

int main(int argc, char** argv) {
    using namespace bench;
    using std::chrono::milliseconds;
    const char* prepare = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--prepare") == 0) {
        prepare = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: ok_to_box [--prepare SHELL_COMMAND] TITLE BOX_TITLE "
                             "TIMEOUT_S COMMAND [ARG]...\n");
        return 2;
    }
    const std::string title = argv[1];
    const std::string boxTitle = argv[2];
    const auto timeout = std::chrono::seconds(std::atoi(argv[3]));
    DesktopWatch desktop;
    if (!desktop.IsOpen()) {
        std::fprintf(stderr, "ok_to_box: no X display\n");
        return 1;
    }

    const pid_t pid = desktop.StartFocused(argv + 4, title, timeout);
    if (pid < 0)
        return 1;
    // The keys of the preparation go to a dialog that has finished its start (its fields filled,
    // its focus placed), as a person's would.
    if (prepare) {
        AwaitIdle(pid, milliseconds(150), milliseconds(3000));
        if (std::system(prepare) != 0) {
            std::fprintf(stderr, "ok_to_box: the preparation failed\n");
            End(pid);
            return 1;
        }
    }
    if (!AwaitIdle(pid, milliseconds(150), milliseconds(3000)))
        std::fprintf(stderr, "ok_to_box: the program did not come to rest; measured anyway\n");

    const double cpuBefore = CpuMs(pid);
    const double statBefore = StatCpuMs(pid);
    const auto pressed = Clock::now();
    desktop.PressKey(XK_Return);
    double cpuAtMap = -1;
    double statAtMap = -1;
    Clock::time_point shown;
    Window box = None;
    std::string other;
    const bool boxCame =
        desktop.AwaitWindow(boxTitle, pid, pressed + timeout, shown, box, true, &other, [&] {
            cpuAtMap = CpuMs(pid);
            statAtMap = StatCpuMs(pid);
        });
    if (!boxCame) {
        if (!other.empty())
            std::fprintf(stderr, "ok_to_box: the box that came is titled \"%s\"\n", other.c_str());
        End(pid);
        return 1;
    }
    const std::chrono::duration<double, std::milli> real = shown - pressed;
    const std::optional<Clock::time_point> rested =
        AwaitRest(pid, milliseconds(300), milliseconds(5000), kWorkMs);
    if (!rested)
        std::fprintf(stderr, "ok_to_box: the program did not come to rest with its box up\n");
    const double cpuAtRest = CpuMs(pid);
    const std::chrono::duration<double, std::milli> rest = rested.value_or(shown) - pressed;

    // The box closes with Return too; the program then ends by itself.
    if (desktop.AwaitFocus(box, Clock::now() + timeout))
        desktop.PressKey(XK_Return);
    if (!AwaitExit(pid, milliseconds(5000))) {
        std::fprintf(stderr, "ok_to_box: the program did not end after its box\n");
        End(pid);
    }
    std::printf("cpu_ms=%.3f stat_ms=%.0f real_ms=%.1f rest_cpu_ms=%.3f rest_ms=%.1f\n",
                cpuAtMap - cpuBefore, statAtMap - statBefore, real.count(), cpuAtRest - cpuBefore,
                rest.count());
    return cpuAtMap < 0 ? 1 : 0;
}
