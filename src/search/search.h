// The alpha-beta search and the quiescence search of one search thread.
#pragma once

#include "search/thread.h"

int search(SearchThread* thread, PVLine* pv, int alpha, int beta, int depth, int height);
int qsearch(SearchThread* thread, PVLine* pv, int alpha, int beta, int height);
