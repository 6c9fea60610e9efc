// Processor binding on Linux: the topology from sysfs, the masks through the scheduler.
#if !defined(_WIN32)
#include <ctype.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <vector>

#include "platform/affinity.h"

namespace {

constexpr int CPU_LIST_LIMIT = 4096;
constexpr char CPU_DIR[] = "/sys/devices/system/cpu";
constexpr char NODE_DIR[] = "/sys/devices/system/node";

// Written once at start-up, before any search thread starts.
bool BindingAllowed = false;

// Reads the processor list in a one-line topology file; -1 when it is missing or malformed.
int readCpuListFile(const char* path, std::vector<int>& cpus) {
    FILE* file = fopen(path, "r");
    if (!file) return -1;
    std::vector<char> line(16384);
    bool read = fgets(line.data(), static_cast<int>(line.size()), file) != nullptr;
    fclose(file);
    if (!read) return -1;
    cpus.assign(CPU_LIST_LIMIT, 0);
    int count = parseCpuList(line.data(), cpus.data(), CPU_LIST_LIMIT);
    cpus.resize(count < 0 ? 0 : count);
    return count;
}

bool onlineCpus(std::vector<int>& cpus) {
    char path[128];
    snprintf(path, sizeof path, "%s/online", CPU_DIR);
    return readCpuListFile(path, cpus) > 0;
}

// The numbers of the NUMA nodes the system lists, ascending; empty without node records.
std::vector<int> numaNodeIds() {
    std::vector<int> ids;
    DIR* dir = opendir(NODE_DIR);
    if (!dir) return ids;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strncmp(name, "node", 4) != 0 || !isdigit(static_cast<unsigned char>(name[4]))) continue;
        ids.push_back(atoi(name + 4));
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A processor is the first of its physical core when it leads its own sibling list; without
// sibling information every processor counts as a core.
bool leadsItsCore(int cpu) {
    char path[128];
    snprintf(path, sizeof path, "%s/cpu%d/topology/thread_siblings_list", CPU_DIR, cpu);
    std::vector<int> siblings;
    if (readCpuListFile(path, siblings) <= 0) return true;
    return *std::min_element(siblings.begin(), siblings.end()) == cpu;
}

}  // namespace

int parseCpuList(const char* text, int* cpus, int capacity) {
    int count = 0;
    const char* p = text;
    while (*p && *p != '\n') {
        if (!isdigit(static_cast<unsigned char>(*p))) return -1;
        char* end;
        long first = strtol(p, &end, 10);
        long last = first;
        p = end;
        if (*p == '-') {
            p++;
            if (!isdigit(static_cast<unsigned char>(*p))) return -1;
            last = strtol(p, &end, 10);
            p = end;
        }
        if (last < first) return -1;
        for (long cpu = first; cpu <= last && count < capacity; cpu++) cpus[count++] = static_cast<int>(cpu);
        if (*p == ',') p++;
        else if (*p && *p != '\n') return -1;
    }
    return count;
}

int bestGroup(int index) {
    std::vector<int> nodes = numaNodeIds();
    if (nodes.empty()) return -1;
    std::vector<int> online;
    if (!onlineCpus(online)) return -1;
    int cores = 0;
    for (int cpu : online) cores += leadsItsCore(cpu);
    int node = nodeForThread(index, static_cast<int>(nodes.size()), cores, static_cast<int>(online.size()));
    return node < 0 ? -1 : nodes[node];
}

void recordInheritedAffinity() {
#if defined(__linux__)
    std::vector<int> online;
    cpu_set_t inherited;
    CPU_ZERO(&inherited);
    // A mask too large for the set, or one that cannot be read, counts as pinned.
    bool known = onlineCpus(online) && sched_getaffinity(0, sizeof inherited, &inherited) == 0;
    BindingAllowed = known && std::all_of(online.begin(), online.end(), [&](int cpu) {
        return cpu < CPU_SETSIZE && CPU_ISSET(cpu, &inherited);
    });
#endif
}

void bindSearchThread(int index) {
    if (!BindingAllowed) return;
#if defined(__linux__)
    int node = bestGroup(index);
    if (node < 0) return;
    char path[128];
    snprintf(path, sizeof path, "%s/node%d/cpulist", NODE_DIR, node);
    std::vector<int> cpus;
    if (readCpuListFile(path, cpus) <= 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        if (cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
#else
    (void)index;
#endif
}
#endif
