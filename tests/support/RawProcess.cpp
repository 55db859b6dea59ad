/*
 * Runs a program through posix_spawn with its path, arguments and environment passed as raw bytes,
 * and collects its standard output and error through two pipes. The pipes are read with poll until
 * both reach end of file or a deadline passes, and then the child is reaped. environmentWith lays
 * NAME=VALUE additions over the inherited environment, and pointersTo builds the null-ended
 * pointer arrays that spawn takes. Those arrays point into string vectors that must stay unchanged
 * until the spawn returns.
 */
#include "support/RawProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's inherited environment, walked by environmentWith.
extern char** environ;

namespace varne::test {

namespace {

// Drops each inherited entry whose name matches an addition's name, then appends all additions.
// For example, PATH=/x over inherited HOME=/h and PATH=/usr/bin gives HOME=/h, PATH=/x. Text
// without '=' is compared by its whole length.
std::vector<std::string> environmentWith(const std::vector<std::string>& additions) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& addition : additions) {
            replaced = replaced || addition.substr(0, addition.find('=')) == name;
        }
        if (!replaced) {
            entries.push_back(text);
        }
    }
    entries.insert(entries.end(), additions.begin(), additions.end());
    return entries;
}

// The pointers refer into `strings`, so that vector must not be changed or destroyed while they
// are in use; the trailing null ends the list as exec expects.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

RawResult runRaw(const RawRun& run, std::chrono::milliseconds timeout) {
    RawResult result;
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; only the copies made by dup2 onto
    // descriptors 1 and 2 survive exec.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        result.err = "pipe2 failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (run.appendOutputTo.empty()) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        // Output is appended to the file, which is created with mode 0644 when missing. result.out
        // then stays empty, because the child gets no copy of the output pipe and that pipe
        // reaches end of file at once.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.appendOutputTo.c_str(),
                                         O_WRONLY | O_APPEND | O_CREAT, 0644);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (!run.workingDirectory.empty()) {
        // An empty workingDirectory leaves the child in the test's own folder.
        posix_spawn_file_actions_addchdir_np(&actions, run.workingDirectory.c_str());
    }
    // argv[0] is the program path as given.
    std::vector<std::string> arguments{run.program};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment = environmentWith(run.environment);
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent's write ends are closed right after spawning, so each read end reaches end of
    // file once the child's side closes.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        result.err = "cannot start " + run.program;
        return result;
    }

    // The deadline is on the steady clock, and the time left is worked out again on every pass, so
    // interrupted polls do not stretch the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::array<pollfd, 2> pipes{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    std::array<std::string*, 2> into{&result.out, &result.err};
    bool timedOut = false;
    // Runs until both pipes have been closed and marked -1.
    while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // A poll error other than EINTR ends the reading; an interrupted poll simply tries again.
        if (::poll(pipes.data(), pipes.size(), static_cast<int>(left.count())) < 0 &&
            errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            // POLLHUP and POLLERR also lead to a read, which then returns 0 or fails and the pipe
            // is closed; without this a hung-up pipe would be polled forever.
            if (pipes[i].fd < 0 || (pipes[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            std::array<char, 8192> buffer{};
            const ssize_t n = ::read(pipes[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                into[i]->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(pipes[i].fd);
                pipes[i].fd = -1;
            }
        }
    }
    // Pipes still open after a timeout or a poll failure are closed here.
    for (const pollfd& pipe : pipes) {
        if (pipe.fd >= 0) {
            ::close(pipe.fd);
        }
    }
    // On timeout the child is killed with SIGKILL, and "timed out: " comes before whatever it
    // wrote on standard error.
    if (timedOut) {
        ::kill(pid, SIGKILL);
        result.err = "timed out: " + result.err;
    }
    int status = 0;
    // waitpid is retried on EINTR, so the child is always reaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit within the deadline reports the program's own code; a signal or timeout
    // gives -1.
    result.exitCode = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace varne::test
