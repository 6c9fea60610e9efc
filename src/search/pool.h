// The pool of search threads: one contiguous array of records.
#pragma once

#include "search/thread.h"

// A pool of `count` records with empty ordering tables and pawn-king caches, or nullptr when it
// cannot be allocated.
SearchThread* createThreadPool(int count);

// Zeroes the per-thread learning tables of every thread of the pool (a new game).
void resetThreadPool(SearchThread* pool);

void freeThreadPool(SearchThread* pool);
