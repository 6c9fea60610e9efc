// Binding search threads to processors on machines with many cores.
#pragma once

// Binds the calling search thread (pool index `index`) to a processor group or NUMA node; only
// used when the pool has more than eight threads. Every failure just leaves the thread unbound.
void bindSearchThread(int index);
