// The process-wide search flags and the sleep of a thread that waits for them.
#include "search/signals.h"

#include "platform/threads.h"

std::atomic<int> ABORT_SIGNAL{0};
std::atomic<int> IS_PONDERING{0};

namespace {

PlatformMutex SignalLock = PLATFORM_MUTEX_INITIALIZER;
PlatformCondition SignalChanged = PLATFORM_CONDITION_INITIALIZER;

}  // namespace

void waitForSignals(bool (*released)(const void* argument), const void* argument) {
    lockMutex(SignalLock);
    while (!released(argument)) waitCondition(SignalChanged, SignalLock);
    unlockMutex(SignalLock);
}

void announceSignalChange() {
    // Taking the lock orders this wake after a waiter's test: a waiter that read the old value is
    // already asleep on the condition when the wake comes.
    lockMutex(SignalLock);
    wakeAllWaiters(SignalChanged);
    unlockMutex(SignalLock);
}
