// The tools' child-process launcher: programs through pipes, copies running one function, and how
// their ends are seen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/child_process.h"

namespace {

// Starts real child processes and checks what the parent learns of their ends. One call feeds a
// program, collects its output and waits for its status; the other tests hold a ChildProcess and
// start, write, signal and reap step by step. Reaping sets its pid back to -1 and closing the
// pipes does the same for both descriptors, so these fields tell what is left to reap or close.
TEST(ChildProcess, AProgramReadsItsInputAndItsEndIsSeen) {
    std::string output;
    int status = 0;
    ASSERT_TRUE(runProgram({"/bin/cat"}, "one line\nanother\n", output, status));
    EXPECT_EQ(output, "one line\nanother\n");
    EXPECT_EQ(status, 0);
    // A program that cannot be run ends with 127; no program at all is not started.
    ASSERT_TRUE(runProgram({"/no/such/program"}, "", output, status));
    EXPECT_EQ(status, 127);
    EXPECT_EQ(output, "");
    EXPECT_FALSE(runProgram({}, "", output, status));
}

int exitWithItsArgument(void* argument) { return *static_cast<int*>(argument); }

int sleepLong(void*) {
    sleep(30);
    return 0;
}

TEST(ChildProcess, ACopyExitsWithItsFunctionsResult) {
    int code = 7;
    ChildProcess child;
    ASSERT_TRUE(startCopy(child, exitWithItsArgument, &code));
    // A copy gets no input pipe, so the descriptor stays at -1.
    EXPECT_EQ(child.input, -1);
    int status = 0;
    ASSERT_EQ(reapChild(child, &status, true), ChildEnd::ENDED);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(endDescription(status), "exit status 7");
    EXPECT_EQ(child.pid, -1);
    EXPECT_EQ(reapChild(child, &status, false), ChildEnd::LOST) << "reaped already";
}

TEST(ChildProcess, ARunningChildIsWaitedForThenKilled) {
    ChildProcess child;
    ASSERT_TRUE(startCopy(child, sleepLong, nullptr));
    int status = 0;
    // The child sleeps for 30 seconds, so this short wait must run out and leave the pid in place
    // for the signal below.
    EXPECT_EQ(reapWithin(child, 50, &status), ChildEnd::RUNNING);
    EXPECT_GT(child.pid, 0);
    signalChild(child, SIGTERM);
    ASSERT_EQ(reapWithin(child, 5000, &status), ChildEnd::ENDED);
    EXPECT_EQ(endDescription(status), "signal 15");
    killChild(child);  // nothing left to kill
    EXPECT_EQ(child.pid, -1);
}

TEST(ChildProcess, WritingToAChildThatClosedItsInputFailsWithoutEndingTheWriter) {
    ChildProcess child;
    ASSERT_TRUE(startProgram(child, {"/bin/true"}));
    int status = 0;
    ASSERT_EQ(reapChild(child, &status, true), ChildEnd::ENDED);
    const std::string block(1 << 16, 'x');
    // The child has already ended, so the pipe has no reader; writing to it raises SIGPIPE, whose
    // default action would end this test program.
    EXPECT_FALSE(writeToChild(child, block) && writeToChild(child, block));
    closePipes(child);
    EXPECT_EQ(child.input, -1);
    EXPECT_EQ(child.output, -1);
    EXPECT_FALSE(writeToChild(child, "line\n"));
}

}  // namespace
