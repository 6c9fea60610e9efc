// Threads with create and join, and a statically initialised mutex.
#pragma once

#if defined(_WIN32)
// Holds an SRWLOCK, which is one pointer wide and starts as all zero.
struct PlatformMutex {
    void* lock;
};
#define PLATFORM_MUTEX_INITIALIZER {nullptr}
#else
#include <pthread.h>
struct PlatformMutex {
    pthread_mutex_t mutex;
};
#define PLATFORM_MUTEX_INITIALIZER {PTHREAD_MUTEX_INITIALIZER}
#endif

void lockMutex(PlatformMutex& mutex);
void unlockMutex(PlatformMutex& mutex);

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
// Lets other threads run while this one waits for a flag.
void yieldThread();
