/*
 * Runs an engine as a child process and exchanges text lines with it over two pipes. startEngine
 * fills in the process id and the pipe ends; sendLine then writes to one pipe, while readLine
 * collects bytes from the other in `pending` and cuts lines from it. stopEngine asks for an
 * orderly end and falls back on killEngine. Whichever function reaps the child sets `pid` to -1,
 * so that the others neither wait for it nor signal it again.
 */
#include "engine_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"

namespace {

void closePipes(EngineProcess& engine) {
    if (engine.toEngine >= 0) close(engine.toEngine);
    if (engine.fromEngine >= 0) close(engine.fromEngine);
    // With -1 in place a second call closes nothing, and a descriptor number reused elsewhere is
    // not closed by mistake.
    engine.toEngine = engine.fromEngine = -1;
    engine.pending.clear();
}

// Waits up to `milliseconds` for the child to end; true once it is reaped.
bool reapWithin(EngineProcess& engine, int milliseconds) {
    uint64_t deadline = tickCount() + milliseconds;
    while (true) {
        int status;
        pid_t done = waitpid(engine.pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as ended.
        if (done == engine.pid || (done < 0 && errno == ECHILD)) {
            engine.pid = -1;
            return true;
        }
        if (tickCount() >= deadline) return false;
        usleep(5000);
    }
}

}  // namespace

bool startEngine(EngineProcess& engine, const std::string& path) {
    int input[2], output[2];
    // Close-on-exec keeps these ends out of engines started later; a copy of the write end held
    // there would keep this engine from seeing its input close. The dup2 copies in the child do
    // not carry the flag.
    if (pipe2(input, O_CLOEXEC) != 0) return false;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return false;
    }
    // Everything the child needs is prepared before the fork: only async-signal-safe calls follow.
    const char* program = path.c_str();
    char* const argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = fork();
    if (pid < 0) {
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        return false;
    }
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execv(program, argv);
        // Reached only when execv fails. The parent has already returned true by then, so the
        // failure shows as closed output and exit status 127.
        _exit(127);
    }
    close(input[0]);
    // While the parent held this write end, reading would never report the end of the engine's
    // output.
    close(output[1]);
    engine.pid = pid;
    engine.toEngine = input[1];
    engine.fromEngine = output[0];
    engine.pending.clear();
    return true;
}

bool sendLine(EngineProcess& engine, const std::string& line) {
    if (engine.toEngine < 0) return false;
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    // A write may take only part of the text, so the loop goes on from where it stopped.
    while (left > 0) {
        ssize_t written = write(engine.toEngine, p, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        p += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

ReadStatus readLine(EngineProcess& engine, std::string& line, uint64_t deadline) {
    while (true) {
        // Buffered text comes first, so a complete line is returned even after the deadline. A
        // partial line stays in `pending` for the next call.
        size_t end = engine.pending.find('\n');
        if (end != std::string::npos) {
            line.assign(engine.pending, 0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            engine.pending.erase(0, end + 1);
            return ReadStatus::LINE;
        }
        if (engine.fromEngine < 0) return ReadStatus::CLOSED;
        uint64_t now = tickCount();
        if (now >= deadline) return ReadStatus::TIMEOUT;
        pollfd watch = {engine.fromEngine, POLLIN, 0};
        int ready = poll(&watch, 1, static_cast<int>(deadline - now));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ReadStatus::CLOSED;
        if (ready == 0) continue;  // the deadline check above ends the wait
        char chunk[65536];
        ssize_t got = read(engine.fromEngine, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return ReadStatus::CLOSED;
        engine.pending.append(chunk, static_cast<size_t>(got));
    }
}

void stopEngine(EngineProcess& engine) {
    if (engine.pid < 0) {
        closePipes(engine);
        return;
    }
    sendLine(engine, "quit");
    // Closing the pipes also gives the engine an end of input, should it not act on "quit".
    closePipes(engine);
    if (!reapWithin(engine, 2000)) killEngine(engine);
}

void killEngine(EngineProcess& engine) {
    if (engine.pid > 0) {
        kill(engine.pid, SIGKILL);
        // Waiting without a limit is fine after SIGKILL, and it keeps the child from remaining as
        // a zombie.
        waitpid(engine.pid, nullptr, 0);
        engine.pid = -1;
    }
    closePipes(engine);
}

std::string exitDescription(EngineProcess& engine) {
    if (engine.pid < 0) return "already ended";
    // An engine's output can close shortly before the process ends, so it gets up to a second to
    // be reaped.
    uint64_t deadline = tickCount() + 1000;
    while (true) {
        int status;
        pid_t done = waitpid(engine.pid, &status, WNOHANG);
        if (done == engine.pid) {
            engine.pid = -1;
            if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
            return "exit status " + std::to_string(WEXITSTATUS(status));
        }
        if (done < 0 || tickCount() >= deadline) return "still running";
        usleep(5000);
    }
}
