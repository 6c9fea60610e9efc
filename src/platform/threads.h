// Threads with create and join, mutexes, and conditions to sleep on until another thread wakes.
#pragma once

#if defined(_WIN32)
// Hold an SRWLOCK and a CONDITION_VARIABLE, each one pointer wide and all zero when unused.
struct PlatformMutex {
    void* lock;
};
struct PlatformCondition {
    void* condition;
};
#define PLATFORM_MUTEX_INITIALIZER {nullptr}
#define PLATFORM_CONDITION_INITIALIZER {nullptr}
#else
#include <pthread.h>
struct PlatformMutex {
    pthread_mutex_t mutex;
};
struct PlatformCondition {
    pthread_cond_t condition;
};
#define PLATFORM_MUTEX_INITIALIZER {PTHREAD_MUTEX_INITIALIZER}
#define PLATFORM_CONDITION_INITIALIZER {PTHREAD_COND_INITIALIZER}
#endif

// The initialisers above serve static records; records on the heap are set up and released by
// these instead.
void initMutex(PlatformMutex& mutex);
void destroyMutex(PlatformMutex& mutex);
void initCondition(PlatformCondition& condition);
void destroyCondition(PlatformCondition& condition);

void lockMutex(PlatformMutex& mutex);
void unlockMutex(PlatformMutex& mutex);

// Releases the locked mutex, sleeps until the condition is woken (or spuriously), and locks the
// mutex again. The caller tests what it waits for in a loop around this call.
void waitCondition(PlatformCondition& condition, PlatformMutex& mutex);
void wakeOneWaiter(PlatformCondition& condition);
void wakeAllWaiters(PlatformCondition& condition);

using ThreadEntry = void (*)(void* argument);

// The record must stay where it is from startThread until joinThread.
struct PlatformThread {
    void* handle;
    ThreadEntry entry;
    void* argument;
};

// Every thread gets a stack deep enough for a search of the greatest height.
constexpr unsigned long SEARCH_STACK_BYTES = 16ul << 20;

// Starts entry(argument) on a new thread; false when the system cannot create one.
bool startThread(PlatformThread& thread, ThreadEntry entry, void* argument);
// Waits for the thread to end and releases it; call once per started thread.
void joinThread(PlatformThread& thread);
