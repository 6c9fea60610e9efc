#include <gtest/gtest.h>

#include "uci/engine_process.h"

TEST(EngineProcess, AnswersUci) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("uci");
    std::string line;
    ASSERT_TRUE(engine.waitFor("uciok", line, 2000));
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(2000), 0);
}
