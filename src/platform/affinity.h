// Binding search threads to processors on machines with many cores.
#pragma once

// Reads the processors the process was started on; called once at start-up, before any search
// thread exists. When they leave out an online processor (taskset, a match manager's pinning),
// binding is not allowed: the threads keep the processors they were given.
void recordInheritedAffinity();

// Binds the calling search thread (pool index `index`) to a processor group or NUMA node; only
// used when the pool has more than eight threads, and only when binding is allowed. Every failure
// just leaves the thread unbound.
void bindSearchThread(int index);

// The NUMA node for search thread `index`, read from the machine's topology, or -1 when the
// topology is unknown or has no node records (the thread then stays unbound).
int bestGroup(int index);

// The node plan both platforms share: the first threads take one physical core after another,
// node by node (cores / nodes each), then the extra hardware threads of the cores go to the nodes
// in turn. At most 2048 entries; -1 past the end or without nodes.
int nodeForThread(int index, int nodes, int cores, int logicalProcessors);

#if !defined(_WIN32)
// Reads a processor list such as "0-3,8,10-11" into `cpus` (at most `capacity` numbers); returns
// how many were read, or -1 when the text is malformed.
int parseCpuList(const char* text, int* cpus, int capacity);
#endif
