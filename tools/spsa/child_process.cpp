// Another program run to its end through two pipes (fork and exec, no shell).
#include "child_process.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text, so each round goes on from `done`; an interrupted
        // call is simply repeated.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool runProgram(const std::vector<std::string>& arguments, const std::string& input, std::string& output,
                int& status) {
    output.clear();
    status = -1;
    if (arguments.empty()) return false;
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the spare pipe ends out of the new program. If it held the write end of
    // its own input, it would never see that input end. The copies made by dup2 do stay open.
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    // Everything the child needs is prepared before the fork.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // _exit leaves alone the stdio buffers copied from the parent, which exit could print a
        // second time.
        _exit(127);
    }
    // The parent must drop its copy of the output's write end, or the read loop below would never
    // meet end of file.
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    // A child that ends without reading its input must not end this program.
    signal(SIGPIPE, SIG_IGN);
    writeAll(toChild[1], input);
    close(toChild[1]);
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fromChild[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(fromChild[0]);
    // The status is collected only after the output has ended, so a child still printing is never
    // left blocked on a full pipe.
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0)
        if (errno != EINTR) return false;
    if (!WIFEXITED(waitStatus)) return false;
    status = WEXITSTATUS(waitStatus);
    return true;
}
