// The node plan that spreads search threads over NUMA nodes, shared by both platforms.
#include "platform/affinity.h"

namespace {

constexpr int NODE_PLAN_LIMIT = 2048;

}  // namespace

int nodeForThread(int index, int nodes, int cores, int logicalProcessors) {
    if (nodes <= 0 || index < 0) return -1;
    int perNode = cores / nodes;
    int coreEntries = perNode * nodes;
    if (coreEntries > NODE_PLAN_LIMIT) coreEntries = NODE_PLAN_LIMIT;
    if (index < coreEntries) return index / perNode;
    int extra = logicalProcessors - cores;
    if (extra < 0) extra = 0;
    int total = coreEntries + extra;
    if (total > NODE_PLAN_LIMIT) total = NODE_PLAN_LIMIT;
    if (index >= total) return -1;
    return (index - coreEntries) % nodes;
}
