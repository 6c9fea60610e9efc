// Processor binding on Windows: NUMA nodes and group affinity, looked up in Kernel32 at run time.
#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>

#include "platform/affinity.h"

namespace {

// Looked up at run time so the program still starts on systems without processor groups.
using GetLogicalProcessorInformationExFn = BOOL(WINAPI*)(LOGICAL_PROCESSOR_RELATIONSHIP,
                                                         PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, PDWORD);
using GetNumaNodeProcessorMaskExFn = BOOL(WINAPI*)(USHORT, PGROUP_AFFINITY);
using SetThreadGroupAffinityFn = BOOL(WINAPI*)(HANDLE, const GROUP_AFFINITY*, PGROUP_AFFINITY);

// The function of that name in Kernel32.dll, or null; cast through the generic function type.
template <typename Function>
Function kernelFunction(const char* name) {
    HMODULE kernel = GetModuleHandleA("Kernel32.dll");
    FARPROC address = kernel ? GetProcAddress(kernel, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// Written once at start-up, before any search thread starts.
bool BindingAllowed = false;

}  // namespace

void recordInheritedAffinity() {
    DWORD_PTR process = 0, system = 0;
    // Both masks read 0 for a process whose threads span several processor groups: nothing there
    // was taken away from it either.
    BindingAllowed = GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process == system;
}

int bestGroup(int index) {
    auto getInformation = kernelFunction<GetLogicalProcessorInformationExFn>("GetLogicalProcessorInformationEx");
    if (!getInformation) return -1;

    DWORD length = 0;
    if (getInformation(RelationAll, nullptr, &length)) return -1;
    auto* buffer = static_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(std::malloc(length));
    if (!buffer) return -1;
    if (!getInformation(RelationAll, buffer, &length)) {
        std::free(buffer);
        return -1;
    }

    int nodes = 0, cores = 0, logicalProcessors = 0;
    for (DWORD offset = 0; offset < length;) {
        auto* record = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(
            reinterpret_cast<char*>(buffer) + offset);
        if (record->Size == 0) break;  // a malformed record would never advance the walk
        if (record->Relationship == RelationNumaNode) nodes++;
        if (record->Relationship == RelationProcessorCore) {
            cores++;
            logicalProcessors += record->Processor.Flags == LTP_PC_SMT ? 2 : 1;
        }
        offset += record->Size;
    }
    std::free(buffer);

    return nodeForThread(index, nodes, cores, logicalProcessors);
}

void bindSearchThread(int index) {
    if (!BindingAllowed) return;
    int node = bestGroup(index);
    if (node == -1) return;

    auto getNodeMask = kernelFunction<GetNumaNodeProcessorMaskExFn>("GetNumaNodeProcessorMaskEx");
    auto setGroupAffinity = kernelFunction<SetThreadGroupAffinityFn>("SetThreadGroupAffinity");
    if (!getNodeMask || !setGroupAffinity) return;

    GROUP_AFFINITY affinity;
    if (getNodeMask(static_cast<USHORT>(node), &affinity)) setGroupAffinity(GetCurrentThread(), &affinity, nullptr);
}
#endif
