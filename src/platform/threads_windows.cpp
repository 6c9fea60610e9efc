// Threads, slim reader/writer locks and condition variables on Windows.
#if defined(_WIN32)
#include <process.h>
#include <windows.h>

#include "platform/threads.h"

namespace {

// _beginthreadex requires this calling convention and return type; the record carries the function
// to run and its argument.
unsigned __stdcall runEntry(void* record) {
    PlatformThread& thread = *static_cast<PlatformThread*>(record);
    thread.entry(thread.argument);
    return 0;
}

// The lock lives inside the record itself, viewed as an SRWLOCK, so the record must not move while
// it is in use.
PSRWLOCK srwLockOf(PlatformMutex& mutex) {
    static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK fits the mutex record");
    return reinterpret_cast<PSRWLOCK>(&mutex.lock);
}

PCONDITION_VARIABLE conditionOf(PlatformCondition& condition) {
    static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*), "a condition variable fits the record");
    return reinterpret_cast<PCONDITION_VARIABLE>(&condition.condition);
}

}  // namespace

void initMutex(PlatformMutex& mutex) { InitializeSRWLock(srwLockOf(mutex)); }

// Neither a slim lock nor a condition variable holds anything to release.
void destroyMutex(PlatformMutex&) {}

void initCondition(PlatformCondition& condition) { InitializeConditionVariable(conditionOf(condition)); }

void destroyCondition(PlatformCondition&) {}

// A slim lock is not recursive: a thread that already holds it would block itself here.
void lockMutex(PlatformMutex& mutex) { AcquireSRWLockExclusive(srwLockOf(mutex)); }

void unlockMutex(PlatformMutex& mutex) { ReleaseSRWLockExclusive(srwLockOf(mutex)); }

void waitCondition(PlatformCondition& condition, PlatformMutex& mutex) {
    // The last argument, 0, says that the lock is held in exclusive mode, as lockMutex takes it.
    SleepConditionVariableSRW(conditionOf(condition), srwLockOf(mutex), INFINITE, 0);
}

void wakeOneWaiter(PlatformCondition& condition) { WakeConditionVariable(conditionOf(condition)); }

void wakeAllWaiters(PlatformCondition& condition) { WakeAllConditionVariable(conditionOf(condition)); }

bool startThread(PlatformThread& thread, ThreadEntry entry, void* argument) {
    // Filled before the thread is created, since runEntry may read them at once.
    thread.entry = entry;
    thread.argument = argument;
    // With the reservation flag the size is address space set aside, committed as the stack grows;
    // without it the size would be the amount committed at the start.
    uintptr_t handle = _beginthreadex(nullptr, SEARCH_STACK_BYTES, runEntry, &thread,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // _beginthreadex reports failure as 0, and the record's handle is then left unset.
    if (handle == 0) return false;
    thread.handle = reinterpret_cast<void*>(handle);
    return true;
}

void joinThread(PlatformThread& thread) {
    WaitForSingleObject(static_cast<HANDLE>(thread.handle), INFINITE);
    // A handle from _beginthreadex stays open after the thread ends, until it is closed here.
    CloseHandle(static_cast<HANDLE>(thread.handle));
}
#endif
