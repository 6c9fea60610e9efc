// Runs the data generator program as a child process for the tests.
#include "datagen/generator_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Reads a steady clock, which a change of the system time does not move, for the timing in
// runGenerator. That function forks, sends the child's output to a file in a folder from
// freshFolder, polls until the child ends or its time is up, and then reads the file back with
// fileBytes. A file, unlike a pipe, cannot fill up and block the child while nobody reads.
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

GeneratorRun runGenerator(const std::vector<std::string>& arguments, int timeoutMs, int interruptAfterMs) {
    GeneratorRun run;
    std::string outputPath = freshFolder("datagen-output") + "/output.txt";
    std::vector<char*> argv;
    std::string program = MORVANE_DATAGEN;
    // These are pointers into strings owned elsewhere, so program and the arguments must outlive
    // the exec call; execv also needs the closing null pointer.
    argv.push_back(program.data());
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the stdio buffers copied from the test process, and 127 is the shell's status
        // for a command not found.
        _exit(127);
    }
    if (pid < 0) return run;
    setpgid(pid, pid);  // the child does the same: whichever runs first
    double start = nowMs();
    bool interrupted = false;
    int status = 0;
    for (;;) {
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        double elapsed = nowMs() - start;
        if (interruptAfterMs > 0 && !interrupted && elapsed >= interruptAfterMs) {
            // A negative pid addresses the whole process group. The flag keeps the signal from
            // being sent again on the next round.
            kill(-pid, SIGINT);
            interrupted = true;
        }
        if (elapsed >= timeoutMs) {
            kill(-pid, SIGKILL);
            // Waits for the killed child so that it does not remain a zombie; exitStatus keeps its
            // initial -1.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.output = fileBytes(outputPath);
    return run;
}

std::string freshFolder(const std::string& name) {
    // The process id in the name keeps test programs running side by side out of each other's
    // folders. Within one process the same name means the same folder, which is emptied first.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
