/*
 * Runs a child program with its standard input and output on two pipes and talks to it in lines.
 * The constructor forks and keeps one end of each pipe; send writes to the first, and readLine
 * gathers bytes from the second in pending_ and hands them out line by line, which waitFor builds
 * on. waitExit reaps the child once and remembers its status, while the destructor closes the
 * input, waits and kills as a last resort. runEngineToEnd strings these calls together under a
 * single deadline.
 */
#include "uci/engine_process.h"

#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The + 1 rounds a fraction up: with 0.4 ms left the result is 1, so a caller polling with it does
// not spin on zero waits. Zero means the deadline has passed.
int remainingMs(double deadline) {
    double left = deadline - steadyMilliseconds();
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace

double steadyMilliseconds() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

EngineProcess::EngineProcess(const std::vector<std::string>& arguments, const std::string& program) {
    // A write to an engine that has ended must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    int input[2], output[2];
    if (pipe(input) != 0) return;
    if (pipe(output) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // argv is complete before the fork, so the child only rearranges descriptors and calls execv.
    // Its pointers borrow from program and arguments, which outlive the call.
    pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        // If the child kept its copy of input[1], it would never see the end of its own input.
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves the test program's exit handlers and copied
        // stdio buffers alone; waitExit then reports 127.
        _exit(127);
    }
    // The parent's copy of output[1] has to go, or read would never report the end of the output.
    close(input[0]);
    close(output[1]);
    if (pid < 0) {
        close(input[1]);
        close(output[0]);
        return;
    }
    pid_ = pid;
    toEngine_ = input[1];
    fromEngine_ = output[0];
    // An engine started later would otherwise inherit these ends, and its copy of toEngine_ would
    // hold this engine's input open after closeInput.
    fcntl(toEngine_, F_SETFD, FD_CLOEXEC);
    fcntl(fromEngine_, F_SETFD, FD_CLOEXEC);
}

EngineProcess::~EngineProcess() {
    closeInput();
    if (pid_ > 0 && !exited_) {
        // waitExit also gives -1 for an engine ended by a signal, so exited_ decides: a reaped
        // process id must not be signalled or waited for again.
        if (waitExit(2000) < 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (fromEngine_ >= 0) close(fromEngine_);
}

bool EngineProcess::send(const std::string& line) {
    if (toEngine_ < 0) return false;
    std::string text = line + "\n";
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = write(toEngine_, data, left);
        if (written <= 0) return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

void EngineProcess::closeInput() {
    if (toEngine_ >= 0) close(toEngine_);
    toEngine_ = -1;
}

bool EngineProcess::readLine(std::string& line, int timeoutMs) {
    double deadline = steadyMilliseconds() + timeoutMs;
    for (;;) {
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        // Tested after pending_, so lines already received are still handed out once the output
        // has ended.
        if (outputEnded_ || fromEngine_ < 0) return false;
        pollfd ready{fromEngine_, POLLIN, 0};
        int waited = poll(&ready, 1, remainingMs(deadline));
        if (waited == 0) return false;
        if (waited < 0) continue;
        char buffer[4096];
        ssize_t got = read(fromEngine_, buffer, sizeof buffer);
        if (got <= 0) {
            outputEnded_ = true;
            // A last line without a line feed still counts as a line.
            if (pending_.empty()) return false;
            // The next round returns this remainder as a line; the call after that finds pending_
            // empty and returns false.
            pending_ += '\n';
            continue;
        }
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

bool EngineProcess::waitFor(const std::string& prefix, std::string& line, int timeoutMs,
                            std::vector<std::string>* seen) {
    // One deadline covers the whole wait, so an engine that keeps printing other lines cannot
    // extend it.
    double deadline = steadyMilliseconds() + timeoutMs;
    std::string next;
    while (readLine(next, remainingMs(deadline))) {
        if (seen) seen->push_back(next);
        if (next.compare(0, prefix.size(), prefix) == 0) {
            line = next;
            return true;
        }
    }
    return false;
}

int EngineProcess::waitExit(int timeoutMs) {
    if (pid_ <= 0) return -1;
    if (exited_) return exitStatus_;
    double deadline = steadyMilliseconds() + timeoutMs;
    for (;;) {
        int status = 0;
        // WNOHANG keeps the timeout in force, and even a timeout of 0 checks once. The result is
        // stored because a child can be reaped only once.
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exited_ = true;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return exitStatus_;
        }
        if (steadyMilliseconds() >= deadline) return -1;
        usleep(1000);
    }
}

std::string runEngineToEnd(const std::vector<std::string>& arguments, const std::string& input,
                           int timeoutMs, int* exitStatus, const std::string& program) {
    EngineProcess engine(arguments, program);
    double deadline = steadyMilliseconds() + timeoutMs;
    if (!input.empty()) {
        std::string text = input;
        // send adds a line feed itself: "isready\n" goes out unchanged, and input without a final
        // feed gains one.
        if (text.back() == '\n') text.pop_back();
        engine.send(text);
    }
    engine.closeInput();
    std::string output, line;
    while (engine.readLine(line, remainingMs(deadline))) output += line + "\n";
    int status = engine.waitExit(remainingMs(deadline));
    if (exitStatus) *exitStatus = status;
    return output;
}

std::vector<std::string> runnableBuildPrograms() {
    __builtin_cpu_init();
    const bool popcnt = __builtin_cpu_supports("popcnt");
    const bool pext = popcnt && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
    const std::string engine = MORVANE_ENGINE;
    // For "bin/morvane" this gives "bin/". Without a slash, npos + 1 wraps to 0 and the directory
    // is empty.
    const std::string directory = engine.substr(0, engine.rfind('/') + 1);
    std::vector<std::string> programs;
    for (const auto& [name, runs] : {std::pair{"morvane", true}, std::pair{"morvane-popcnt", popcnt},
                                     std::pair{"morvane-pext", pext}}) {
        std::string program = directory + name;
        if (runs && access(program.c_str(), X_OK) == 0) programs.push_back(program);
    }
    return programs;
}
