// The search threads of the real program as the system sees them: the same threads before, during
// and after searches; no processor time while a finished ponder or infinite search holds its
// answer; and, when the engine is started on some processors only, threads that stay on them.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "uci/engine_process.h"
#include "uci/process_threads.h"

namespace {

constexpr int GENEROUS_MS = 20000;
const char* const MIDDLEGAME = "position fen r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";
// No legal moves: a search of it ends at once, and its answer then waits for ponderhit or stop.
const char* const STALEMATE = "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
const char* const TASKSET = "/usr/bin/taskset";

// User plus system time of the whole process, in clock ticks; -1 when it cannot be read.
long processorTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    // After the name: state is field 3, utime field 14 and stime field 15.
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = end + 2; i <= text.size(); i++) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    if (fields.size() < 13) return -1;
    return std::stol(fields[11]) + std::stol(fields[12]);
}

// The processors one thread may run on, as the system writes them ("0-1").
std::string allowedProcessors(int pid, int tid) {
    std::ifstream in(taskDir(pid) + "/" + std::to_string(tid) + "/status");
    std::string line;
    const std::string key = "Cpus_allowed_list:";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) {
            size_t start = line.find_first_not_of(" \t", key.size());
            return start == std::string::npos ? "" : line.substr(start);
        }
    return "";
}

struct Engine : EngineProcess {
    explicit Engine(const std::vector<std::string>& arguments = {}, const std::string& program = MORVANE_ENGINE)
        : EngineProcess(arguments, program) {}

    bool ready() {
        send("isready");
        std::string line;
        return waitFor("readyok", line, GENEROUS_MS);
    }
    bool setThreads(int threads) {
        send("setoption name Threads value " + std::to_string(threads));
        std::string line;
        return waitFor("info string set Threads to", line, GENEROUS_MS) && ready();
    }
    bool answers() {
        std::string line;
        return waitFor("bestmove", line, GENEROUS_MS);
    }
};

TEST(SearchPool, TheSameThreadsBeforeDuringAndAfterSearches) {
    for (int threads : {1, 4}) {
        Engine engine;
        ASSERT_TRUE(engine.setThreads(threads));
        const std::set<int> before = threadIds(engine.pid());
        if (before.empty()) GTEST_SKIP() << "the system lists no threads of a process (no /proc)";
        // The command loop and one thread a search record, there before the first go.
        EXPECT_GE(before.size(), static_cast<size_t>(threads + 1)) << threads << " threads";

        engine.send(MIDDLEGAME);
        engine.send("go infinite");
        std::string line;
        ASSERT_TRUE(engine.waitFor("info depth 3 ", line, GENEROUS_MS));
        EXPECT_EQ(threadIds(engine.pid()), before) << threads << " threads, during a search";
        engine.send("stop");
        ASSERT_TRUE(engine.answers());

        for (const char* go : {"go depth 4", "go movetime 100", "go ponder depth 3"}) {
            engine.send(MIDDLEGAME);
            engine.send(go);
            if (std::string(go).find("ponder") != std::string::npos) engine.send("ponderhit");
            ASSERT_TRUE(engine.answers()) << go;
            ASSERT_TRUE(engine.ready());
            EXPECT_EQ(threadIds(engine.pid()), before) << threads << " threads, after " << go;
        }
    }
}

struct HeldAnswerCase {
    const char* go;
    const char* release;
    int threads;
};

TEST(SearchPool, AHeldAnswerWaitsWithoutProcessorTime) {
    const HeldAnswerCase cases[] = {
        {"go ponder wtime 1000 btime 1000", "ponderhit", 1},
        {"go ponder wtime 1000 btime 1000", "stop", 4},
        {"go infinite", "stop", 1},
        {"go infinite", "stop", 4},
    };
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    for (const HeldAnswerCase& c : cases) {
        Engine engine;
        ASSERT_TRUE(engine.setThreads(c.threads));
        engine.send(STALEMATE);
        engine.send(c.go);
        // Past the end of the search, into the wait for the release.
        usleep(300 * 1000);
        long start = processorTicks(engine.pid());
        if (start < 0) GTEST_SKIP() << "the system reports no processor time of a process (no /proc)";
        usleep(1000 * 1000);
        long used = processorTicks(engine.pid()) - start;
        // A thread that spins uses the whole second; a sleeping one next to nothing.
        EXPECT_LT(used, ticksPerSecond / 5) << c.go << " at " << c.threads << " threads: " << used << " ticks";
        std::string line;
        EXPECT_FALSE(engine.waitFor("bestmove", line, 10)) << c.go << ": answered before " << c.release;
        engine.send(c.release);
        EXPECT_TRUE(engine.answers()) << c.go << ", " << c.release;
    }
}

// Whether the processors 0 and 1 are online and this process may use them.
bool firstTwoProcessorsUsable() {
    cpu_set_t own;
    CPU_ZERO(&own);
    return sched_getaffinity(0, sizeof own, &own) == 0 && CPU_ISSET(0, &own) && CPU_ISSET(1, &own);
}

TEST(SearchPool, ThreadsStayOnTheProcessorsTheEngineWasStartedOn) {
    if (access(TASKSET, X_OK) != 0) GTEST_SKIP() << TASKSET << " is not available";
    if (!firstTwoProcessorsUsable()) GTEST_SKIP() << "processors 0 and 1 are not both available";
    // More than eight threads: the count at which the engine binds its threads to processors.
    constexpr int THREADS = 12;
    Engine engine({"-c", "0-1", MORVANE_ENGINE}, TASKSET);
    ASSERT_TRUE(engine.setThreads(THREADS));
    engine.send(MIDDLEGAME);
    engine.send("go infinite");
    std::string line;
    ASSERT_TRUE(engine.waitFor("info depth 3 ", line, GENEROUS_MS));
    std::set<int> ids = threadIds(engine.pid());
    if (ids.empty()) GTEST_SKIP() << "the system lists no threads of a process (no /proc)";
    EXPECT_GE(ids.size(), static_cast<size_t>(THREADS + 1));
    for (int tid : ids) EXPECT_EQ(allowedProcessors(engine.pid(), tid), "0-1") << "thread " << tid;
    engine.send("stop");
    EXPECT_TRUE(engine.answers());
}

}  // namespace
