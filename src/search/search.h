// The alpha-beta search and the quiescence search of one search thread.
#pragma once

#include "search/thread.h"

// cutNode: a zero-window node expected to fail high (read by the net's rules only).
int search(SearchThread* thread, PVLine* pv, int alpha, int beta, int depth, int height, bool cutNode = false);
int qsearch(SearchThread* thread, PVLine* pv, int alpha, int beta, int height);
