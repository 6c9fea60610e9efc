// The pool of search threads: one contiguous array of records, each with its own system thread,
// started with the pool, parked between searches and ended only when the pool is freed.
#pragma once

#include "platform/threads.h"
#include "search/thread.h"

// A pool of `count` records with empty ordering tables and pawn-king caches, and one system thread
// a record, each bound once to its processors when the pool has more than eight, then parked.
// nullptr when the records or the main thread (record 0's) cannot be had; when a later thread
// cannot be started, that is reported and the pool holds the threads that run.
SearchThread* createThreadPool(int count);

// Zeroes the per-thread learning tables of every thread of the pool (a new game).
void resetThreadPool(SearchThread* pool);

// Ends and joins every thread of the pool and releases it. Nothing may be searching.
void freeThreadPool(SearchThread* pool);

// Wakes the helpers (records 1..) for one search each on their records, which the caller has
// prepared; waitForHelpers sleeps until every one has ended that search and is parked again.
void startHelpers(SearchThread* pool);
void waitForHelpers(SearchThread* pool);

// Hands entry(argument) to the pool's main thread and returns at once; false while the main
// thread still runs an earlier job. waitForMainThread sleeps until that thread is idle again.
bool startOnMainThread(SearchThread* pool, ThreadEntry entry, void* argument);
void waitForMainThread(SearchThread* pool);
