#if defined(_WIN32)
#include <process.h>
#include <windows.h>

#include "platform/threads.h"

namespace {

unsigned __stdcall runEntry(void* record) {
    PlatformThread& thread = *static_cast<PlatformThread*>(record);
    thread.entry(thread.argument);
    return 0;
}

PSRWLOCK srwLockOf(PlatformMutex& mutex) {
    static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK fits the mutex record");
    return reinterpret_cast<PSRWLOCK>(&mutex.lock);
}

}  // namespace

void lockMutex(PlatformMutex& mutex) { AcquireSRWLockExclusive(srwLockOf(mutex)); }

void unlockMutex(PlatformMutex& mutex) { ReleaseSRWLockExclusive(srwLockOf(mutex)); }

bool startThread(PlatformThread& thread, ThreadEntry entry, void* argument) {
    thread.entry = entry;
    thread.argument = argument;
    uintptr_t handle = _beginthreadex(nullptr, SEARCH_STACK_BYTES, runEntry, &thread,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return false;
    thread.handle = reinterpret_cast<void*>(handle);
    return true;
}

void joinThread(PlatformThread& thread) {
    WaitForSingleObject(static_cast<HANDLE>(thread.handle), INFINITE);
    CloseHandle(static_cast<HANDLE>(thread.handle));
}

void yieldThread() { SwitchToThread(); }
#endif
