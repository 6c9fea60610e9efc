// Test entry: fills the global tables once, as the engine's start-up does.
#include <gtest/gtest.h>

#include "board/tables.h"
#include "board/zobrist.h"

int main(int argc, char** argv) {
    initBoardTables();
    initZobrist();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
