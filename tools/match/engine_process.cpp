/*
 * Runs an engine as a child process and trades text lines with it. Output is read in chunks into
 * `pending` and handed out one line a call; starting, stopping and killing clear that buffer, so
 * no text of an earlier process reaches the next.
 */
#include "engine_process.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/clock.h"

bool startEngine(EngineProcess& engine, const std::string& path) {
    engine.pending.clear();
    return startProgram(engine.child, {path});
}

bool sendLine(EngineProcess& engine, const std::string& line) { return writeToChild(engine.child, line + "\n"); }

ReadStatus readLine(EngineProcess& engine, std::string& line, uint64_t deadline) {
    while (true) {
        // Buffered lines are looked for before the deadline, so a line already received is
        // returned even when time is up.
        size_t end = engine.pending.find('\n');
        if (end != std::string::npos) {
            line.assign(engine.pending, 0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            engine.pending.erase(0, end + 1);
            return ReadStatus::LINE;
        }
        if (engine.child.output < 0) return ReadStatus::CLOSED;
        uint64_t now = tickCount();
        if (now >= deadline) return ReadStatus::TIMEOUT;
        pollfd watch = {engine.child.output, POLLIN, 0};
        int ready = poll(&watch, 1, static_cast<int>(deadline - now));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ReadStatus::CLOSED;
        if (ready == 0) continue;  // the deadline check above ends the wait
        char chunk[65536];
        ssize_t got = read(engine.child.output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes mean the engine closed its output; a last piece without a line feed stays in
        // `pending` and is not returned.
        if (got <= 0) return ReadStatus::CLOSED;
        engine.pending.append(chunk, static_cast<size_t>(got));
    }
}

void stopEngine(EngineProcess& engine) {
    // "quit" has to go out before the pipes close. The engine then has 2000 ms to end before it is
    // killed.
    if (engine.child.pid >= 0) sendLine(engine, "quit");
    closePipes(engine.child);
    engine.pending.clear();
    if (reapWithin(engine.child, 2000, nullptr) == ChildEnd::RUNNING) killEngine(engine);
}

void killEngine(EngineProcess& engine) {
    killChild(engine.child);
    engine.pending.clear();
}

std::string exitDescription(EngineProcess& engine) {
    if (engine.child.pid < 0) return "already ended";
    int status = 0;
    switch (reapWithin(engine.child, 1000, &status)) {
        case ChildEnd::ENDED: return endDescription(status);
        case ChildEnd::RUNNING: return "still running";
        case ChildEnd::LOST: break;
    }
    return "still running";
}
