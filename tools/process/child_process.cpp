// The launcher of the tools' child processes: fork, the pipes, exec, and waiting for the end.
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Storing -1 after the close makes a second call on the same end harmless: runProgram closes the
// input early and then calls closePipes, which must not close a descriptor number reused in the
// meantime.
void closeEnd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

bool startProgram(ChildProcess& child, const std::vector<std::string>& arguments) {
    if (arguments.empty()) return false;
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these descriptors out of other programs started later, whose copy of a
    // write end would hold back the end of file. The dup2 copies do not inherit the flag, so the
    // child's standard streams survive execv.
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    // Everything the child needs is prepared before the fork: only async-signal-safe calls follow.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which would otherwise run or print twice.
        _exit(127);
    }
    // The parent must drop its copy of the child's ends: while it held the output's write end,
    // reading the output would never reach end of file.
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    // A child that ends without reading its input must not end this program. Set here, after the
    // fork, since an ignored signal would stay ignored in the program the child runs.
    signal(SIGPIPE, SIG_IGN);
    child.pid = pid;
    child.input = toChild[1];
    child.output = fromChild[0];
    return true;
}

bool startCopy(ChildProcess& child, int (*body)(void* argument), void* argument) {
    pid_t pid = fork();
    // The copy never returns into the caller's code. Only the low eight bits of the result reach
    // the wait status, so 256 arrives as 0.
    if (pid == 0) _exit(body(argument));
    if (pid < 0) return false;
    child.pid = pid;
    child.input = child.output = -1;
    return true;
}

bool writeToChild(ChildProcess& child, const std::string& text) {
    if (child.input < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(child.input, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void closePipes(ChildProcess& child) {
    closeEnd(child.input);
    closeEnd(child.output);
}

ChildEnd reapChild(ChildProcess& child, int* status, bool wait) {
    if (child.pid < 0) return ChildEnd::LOST;
    int waitStatus = 0;
    pid_t done;
    while ((done = waitpid(child.pid, &waitStatus, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0) return ChildEnd::RUNNING;
    // Cleared before the error check, because the system may give a reaped pid to another process,
    // which must not be waited for or signalled.
    child.pid = -1;
    if (done < 0) return ChildEnd::LOST;
    if (status) *status = waitStatus;
    return ChildEnd::ENDED;
}

ChildEnd reapWithin(ChildProcess& child, int milliseconds, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Polling comes before the deadline test, so even 0 milliseconds gives one attempt.
        ChildEnd end = reapChild(child, status, false);
        if (end != ChildEnd::RUNNING || std::chrono::steady_clock::now() >= deadline) return end;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void signalChild(const ChildProcess& child, int signal) {
    // The guard matters: kill with pid -1 would signal every process this one may signal, and 0
    // its whole process group.
    if (child.pid > 0) kill(child.pid, signal);
}

void killChild(ChildProcess& child) {
    signalChild(child, SIGKILL);
    reapChild(child, nullptr, true);
    closePipes(child);
}

std::string endDescription(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

bool runProgram(const std::vector<std::string>& arguments, const std::string& input, std::string& output,
                int& status) {
    output.clear();
    status = -1;
    ChildProcess child;
    if (!startProgram(child, arguments)) return false;
    writeToChild(child, input);
    // Gives the program its end of input. One that reads until then would otherwise wait forever,
    // while the loop below waits for its output.
    closeEnd(child.input);
    char buffer[4096];
    for (;;) {
        ssize_t n = read(child.output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    closePipes(child);
    int waitStatus = 0;
    if (reapChild(child, &waitStatus, true) != ChildEnd::ENDED || !WIFEXITED(waitStatus)) return false;
    status = WEXITSTATUS(waitStatus);
    return true;
}
