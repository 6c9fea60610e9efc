// Threads, mutexes and conditions on POSIX threads.
#if !defined(_WIN32)
#include <pthread.h>

#include "platform/threads.h"

namespace {

// Adapts a ThreadEntry to the signature pthread_create expects; the record carries both the
// function and its argument.
void* runEntry(void* record) {
    PlatformThread& thread = *static_cast<PlatformThread*>(record);
    thread.entry(thread.argument);
    return nullptr;
}

}  // namespace

void initMutex(PlatformMutex& mutex) { pthread_mutex_init(&mutex.mutex, nullptr); }

void destroyMutex(PlatformMutex& mutex) { pthread_mutex_destroy(&mutex.mutex); }

void initCondition(PlatformCondition& condition) { pthread_cond_init(&condition.condition, nullptr); }

void destroyCondition(PlatformCondition& condition) { pthread_cond_destroy(&condition.condition); }

void lockMutex(PlatformMutex& mutex) { pthread_mutex_lock(&mutex.mutex); }

void unlockMutex(PlatformMutex& mutex) { pthread_mutex_unlock(&mutex.mutex); }

// The caller must hold the mutex. Releasing it and going to sleep are one atomic step, so a wake
// sent by a thread that changes the state under the same mutex cannot slip in between.
void waitCondition(PlatformCondition& condition, PlatformMutex& mutex) {
    pthread_cond_wait(&condition.condition, &mutex.mutex);
}

// A wake is not remembered: with no thread waiting it has no effect.
void wakeOneWaiter(PlatformCondition& condition) { pthread_cond_signal(&condition.condition); }

void wakeAllWaiters(PlatformCondition& condition) { pthread_cond_broadcast(&condition.condition); }

bool startThread(PlatformThread& thread, ThreadEntry entry, void* argument) {
    // Both fields are filled before the thread is created, since runEntry may read them at once.
    thread.entry = entry;
    thread.argument = argument;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, SEARCH_STACK_BYTES);
    pthread_t id;
    int failed = pthread_create(&id, &attributes, runEntry, &thread);
    pthread_attr_destroy(&attributes);
    if (failed) return false;
    static_assert(sizeof(pthread_t) <= sizeof(void*), "a thread id fits the handle");
    // The new thread may already be running by now, so its entry function cannot count on finding
    // the handle set.
    thread.handle = reinterpret_cast<void*>(id);
    return true;
}

void joinThread(PlatformThread& thread) {
    // Without the join, the ended thread's resources would stay allocated.
    pthread_join(reinterpret_cast<pthread_t>(thread.handle), nullptr);
}
#endif
