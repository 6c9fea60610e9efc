// Processor binding: the shared node plan, the processor-list reader, and the binding itself on
// whatever topology this machine reports (none at all is a valid answer).
#include <gtest/gtest.h>

#include <thread>

#include "platform/affinity.h"

namespace {

struct PlanCase {
    int index, nodes, cores, logical, expected;
};

TEST(NodePlan, FillsCoresNodeByNodeThenSpreadsHardwareThreads) {
    const PlanCase cases[] = {
        {0, 0, 8, 16, -1},    // no node records
        {0, 1, 8, 16, 0},     {15, 1, 8, 16, 0}, {16, 1, 8, 16, -1},
        {0, 2, 8, 16, 0},     {3, 2, 8, 16, 0},  {4, 2, 8, 16, 1}, {7, 2, 8, 16, 1},
        {8, 2, 8, 16, 0},     {9, 2, 8, 16, 1},  {10, 2, 8, 16, 0}, {15, 2, 8, 16, 1},
        {16, 2, 8, 16, -1},   {-1, 2, 8, 16, -1},
        {0, 4, 2, 2, -1},     {0, 4, 2, 4, 0},   {1, 4, 2, 4, 1},  {2, 4, 2, 4, -1},  // fewer cores than nodes
        {0, 3, 8, 8, 0},      {5, 3, 8, 8, 2},   {6, 3, 8, 8, -1},  // the cores left over get no entry
        {6, 3, 8, 10, 0},     {7, 3, 8, 10, 1},  {8, 3, 8, 10, -1},
        {2047, 1, 4096, 4096, 0}, {2048, 1, 4096, 4096, -1},  // the plan holds 2048 entries
        {2047, 2, 1024, 4096, 1}, {2048, 2, 1024, 4096, -1},
    };
    for (const PlanCase& c : cases)
        EXPECT_EQ(nodeForThread(c.index, c.nodes, c.cores, c.logical), c.expected)
            << "index " << c.index << " nodes " << c.nodes << " cores " << c.cores << " logical " << c.logical;
}

TEST(CpuList, ReadsRangesAndRejectsMalformedText) {
    int cpus[16];
    EXPECT_EQ(parseCpuList("0-3,8,10-11\n", cpus, 16), 7);
    const int expected[] = {0, 1, 2, 3, 8, 10, 11};
    for (int i = 0; i < 7; i++) EXPECT_EQ(cpus[i], expected[i]);
    EXPECT_EQ(parseCpuList("5", cpus, 16), 1);
    EXPECT_EQ(cpus[0], 5);
    EXPECT_EQ(parseCpuList("\n", cpus, 16), 0);
    EXPECT_EQ(parseCpuList("0-63", cpus, 16), 16);  // clipped at the capacity
    for (const char* bad : {"x", "3-1", "1-", "1,,2", "1;2", "-4"}) EXPECT_EQ(parseCpuList(bad, cpus, 16), -1) << bad;
}

TEST(Binding, AnswersANodeOrNoneAndNeverStopsTheThread) {
    for (int index = 0; index < 64; index++) EXPECT_GE(bestGroup(index), -1);
    EXPECT_EQ(bestGroup(100000), -1);
    // Whatever this process was started on, the binding either follows the topology or does nothing.
    recordInheritedAffinity();
    bool ran = false;
    std::thread worker([&] {
        bindSearchThread(9);
        ran = true;
    });
    worker.join();
    EXPECT_TRUE(ran);
}

}  // namespace
