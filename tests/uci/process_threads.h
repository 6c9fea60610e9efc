// The threads of a running process as the system lists them (Linux's /proc).
#pragma once

#include <dirent.h>

#include <set>
#include <string>

inline std::string taskDir(int pid) { return "/proc/" + std::to_string(pid) + "/task"; }

// The thread ids of the process; empty when the system does not list them.
inline std::set<int> threadIds(int pid) {
    std::set<int> ids;
    DIR* dir = opendir(taskDir(pid).c_str());
    if (!dir) return ids;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ids.insert(std::stoi(entry->d_name));
    closedir(dir);
    return ids;
}
