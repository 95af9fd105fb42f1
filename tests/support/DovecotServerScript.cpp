/*
 * Runs a child program with its three standard streams on pipes and gathers its output and exit
 * code. RunScript() opens the pipes, spawns the child, closes the child's ends on its own side,
 * then feeds and reads in one poll loop until both outputs end or the time is up. Only then does
 * it reap the child. Reading both outputs in the same loop keeps the child from stalling on one
 * full pipe while the caller waits on the other.
 */
#include "tests/support/DovecotServerScript.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pop3test {
namespace {

using Clock = std::chrono::steady_clock;

// Owns both descriptors, with -1 for an end that is not open, so closing twice does nothing and
// each early return releases what is left. Hand it on by reference: a copy would close the same
// descriptors again.
struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() {
        Close(0);
        Close(1);
    }
    bool Open() { return pipe2(fd, O_CLOEXEC) == 0; }
    void Close(int end) {
        if (fd[end] >= 0)
            close(fd[end]);
        fd[end] = -1;
    }
};

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the test program.
// The signal is blocked on this thread while the script runs; one that the writes raised is
// taken away before the old mask comes back.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
        sigset_t pending;
        sigpending(&pending);
        // Remembers a SIGPIPE that was waiting before the script ran, so that the destructor does
        // not swallow it.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeBlock() {
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            // Must come before the old mask is restored, or the signal would be delivered at that
            // point. The zero timeout makes it return at once.
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
};

std::string SystemError(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// The child sees only the three pipes as its descriptors.
int Spawn(std::vector<std::string> words, Pipe& in, Pipe& out, Pipe& err, pid_t& pid) {
    // argv needs writable strings, so it points into words, the function's own copy, which lives
    // until the spawn is done.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes are close-on-exec, but the copies made by dup2 are not, so just 0, 1 and 2 stay
    // open in the new program.
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    // Without this a socket of the test that is not close-on-exec would live on in the daemon.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The error number is the return value, not errno.
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int ExitCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

std::vector<std::string> SandboxCommand(std::vector<std::string> args) {
    args.insert(args.begin(), {"bash", BREVIKON_POP3_SANDBOX});
    return args;
}

ScriptRun RunScript(const std::vector<std::string>& argv, const std::string& input,
                    std::chrono::milliseconds timeout) {
    ScriptRun run;
    if (argv.empty())
        return run;
    Pipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) {
        run.err = SystemError("pipe", errno);
        return run;
    }
    SigpipeBlock sigpipeBlock;
    pid_t pid = 0;
    if (const int error = Spawn(argv, in, out, err, pid); error != 0) {
        run.err = SystemError(("cannot run " + argv[0]).c_str(), error);
        return run;
    }
    // While this process held a write end of out or err, read would never report their end and the
    // loop would run to its deadline.
    in.Close(0);
    out.Close(1);
    err.Close(1);

    std::size_t written = 0;
    // With nothing to send, the child gets end of input at once.
    if (input.empty())
        in.Close(1);
    const Clock::time_point deadline = Clock::now() + timeout;
    bool timedOut = false;
    // Ends when nobody holds the write ends any more, not when the script exits. A background
    // process that keeps its standard output or error open holds the loop until the deadline.
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // A closed end is -1 here; poll skips negative descriptors and leaves their revents at 0.
        pollfd fds[3] = {{in.fd[1], POLLOUT, 0}, {out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents != 0) {
            // A write may take less than offered: of 100 bytes it may accept 60, and the next
            // round sends the other 40.
            const ssize_t n = write(in.fd[1], input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if (n < 0 || written == input.size())
                in.Close(1); // all given, or the script does not read any more
        }
        for (int i : {1, 2}) {
            // Any event leads to a read, as a hang-up can come without POLLIN; the read then
            // returns 0 and the end is closed.
            if (fds[i].revents == 0)
                continue;
            Pipe& pipe = i == 1 ? out : err;
            std::string& text = i == 1 ? run.out : run.err;
            char buffer[4096];
            const ssize_t n = read(pipe.fd[0], buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                pipe.Close(0);
        }
    }
    // Has to precede waitpid, which would otherwise wait for a child that may never finish. The
    // child is not yet reaped, so its pid cannot belong to another process.
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = ExitCode(status);
    if (timedOut)
        run.err += "\n(it did not finish within " + std::to_string(timeout.count()) +
                   " ms and was killed)";
    return run;
}

} // namespace pop3test
