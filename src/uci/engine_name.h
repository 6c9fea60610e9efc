// The name each build reports.
#pragma once

#if defined(MORVANE_PEXT)
#define MORVANE_NAME "Morvane 11.75 (PEXT)"
#elif defined(MORVANE_POPCNT)
#define MORVANE_NAME "Morvane 11.75 (POPCNT)"
#else
#define MORVANE_NAME "Morvane 11.75"
#endif
