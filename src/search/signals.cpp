#include "search/signals.h"

std::atomic<int> ABORT_SIGNAL{0};
std::atomic<int> IS_PONDERING{0};

#include "search/search.h"

std::atomic<int> TB_PROBE_DEPTH{0};
