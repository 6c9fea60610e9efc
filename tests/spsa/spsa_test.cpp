// The tuner: its update rule and decays, its state file and resuming from it, its reading of the
// match program's report, and a short run of the program itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "process/child_process.h"
#include "match_games.h"
#include "spsa.h"
#include "state_file.h"
#include "tuning_run.h"

namespace {

// Both ranges are wide compared with the perturbations, so the tests can predict the rounded
// values without clamping. The braces fill name, start, value, min, max, cEnd and rEnd in that
// order.
SpsaState twoValueState(int64_t iterations) {
    SpsaState state;
    state.iterations = iterations;
    // This is the A of the learning rate's decay, a tenth of the run: 100 for 1000 iterations.
    state.stability = 0.1 * static_cast<double>(iterations);
    // A fixed seed makes the drawn signs, and so every test built on this state, repeatable.
    state.random = 12345;
    SpsaParameter razor{"RazorMargin", 325, 325, 100, 700, 30, 0.002};
    SpsaParameter lmr{"LmrBase", 75, 75, 0, 200, 8, 0.002};
    state.parameters = {razor, lmr};
    return state;
}

// The process id keeps test processes that run at the same time from writing each other's files.
std::string temporaryPath(const char* name) { return testing::TempDir() + "/spsa_" + std::to_string(getpid()) + name; }

TEST(SpsaUpdate, DecaysEndAtTheTableStepAndTheFinalRate) {
    SpsaState state = twoValueState(1000);
    const SpsaParameter& p = state.parameters[0];
    // Iterations count from 0, so 999 is the last of 1000 and must give exactly the table's step,
    // 30 for RazorMargin.
    EXPECT_NEAR(perturbationAt(state, p, 999), p.cEnd, 1e-9);
    double c = perturbationAt(state, p, 999);
    // rEnd is the learning rate in units of the squared step: at the end a = 0.002 * 30 * 30 =
    // 1.8.
    EXPECT_NEAR(learningRateAt(state, p, 999) / (c * c), p.rEnd, 1e-12);
    // Both shrink as the run goes on: c_k by (k + 1)^-gamma, a_k by (A + k + 1)^-alpha.
    EXPECT_NEAR(perturbationAt(state, p, 0) / perturbationAt(state, p, 1), std::pow(2.0, state.gamma), 1e-12);
    // With a stability of 100 the ratio is (102 / 101)^alpha, so the first rates are almost level,
    // while the perturbation, which has no such offset, drops by 2^gamma.
    EXPECT_NEAR(learningRateAt(state, p, 0) / learningRateAt(state, p, 1),
                std::pow((state.stability + 2) / (state.stability + 1), state.alpha), 1e-12);
}

TEST(SpsaUpdate, OneBatchMovesEachValueByItsSignAndTheScore) {
    SpsaState state = twoValueState(1000);
    Perturbation batch = perturb(state, 10);
    ASSERT_EQ(batch.signs.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        const SpsaParameter& p = state.parameters[i];
        // The engines take whole numbers, so the two sides are rounded separately, while the value
        // itself stays a fraction and can gather moves smaller than 1.
        EXPECT_EQ(batch.plus[i], std::lround(p.value + batch.c[i] * batch.signs[i]));
        EXPECT_EQ(batch.minus[i], std::lround(p.value - batch.c[i] * batch.signs[i]));
    }
    // applyResult overwrites the values, so the expected move has to be worked out from a copy
    // taken beforehand.
    const SpsaState before = state;
    applyResult(state, batch, {3, 4, 1});  // two pairs, +2 for the plus engine
    for (size_t i = 0; i < 2; i++) {
        const SpsaParameter& p = before.parameters[i];
        // The 2 is wins minus losses, 3 - 1; draws move nothing. Dividing by c turns the score
        // into a slope, and the sign points it towards the side that won.
        double expected = p.value + learningRateAt(before, p, 10) * 2 * batch.signs[i] / batch.c[i];
        EXPECT_DOUBLE_EQ(state.parameters[i].value, expected);
    }
    // The pairs come from the games reported, not from the number of batches: 3 + 4 + 1 = 8 games
    // are 4 pairs.
    EXPECT_EQ(state.pairs, 4);
    EXPECT_EQ(state.wins + state.draws + state.losses, 8);

    // Kept inside the range, however large the step.
    state.parameters[0].value = 699;
    // With this rate one batch would carry the value far beyond its maximum of 700. The plus or
    // minus side, 699 and a step of at least 30, would leave the range as well.
    state.parameters[0].rEnd = 1000;
    Perturbation edge = perturb(state, 11);
    EXPECT_LE(edge.plus[0], 700);
    EXPECT_LE(edge.minus[0], 700);
    // Whichever sign was drawn, the result pushes upwards: with sign +1 the plus side wins (+2 *
    // +1), with -1 it loses (-2 * -1). Without this choice half of the seeds would test a move
    // downwards.
    applyResult(state, edge, edge.signs[0] > 0 ? BatchResult{2, 0, 0} : BatchResult{0, 0, 2});
    EXPECT_EQ(state.parameters[0].value, 700);
}

// A deterministic opponent model: in each pair the values closer to the optimum win both games.
BatchResult closerWins(const Perturbation& batch, int pairs, double optimum) {
    // Only the first value is judged. With an optimum of 450, sides of 370 and 280 lie 80 and 170
    // away, so plus wins both games of each pair; sides of 460 and 440 are level and draw, which
    // leaves the value where it is.
    double plus = std::abs(batch.plus[0] - optimum), minus = std::abs(batch.minus[0] - optimum);
    if (plus < minus) return {2 * pairs, 0, 0};
    if (minus < plus) return {0, 0, 2 * pairs};
    return {0, 2 * pairs, 0};
}

TEST(SpsaRun, ValuesMoveTowardsWhatWinsGames) {
    SpsaState state = twoValueState(3000);
    // The model ignores a second value, which would only wander with the signs of the first.
    state.parameters.resize(1);
    // Ten times the usual rate, so that 3000 pairs suffice for the way from 325 to 450: a pair won
    // 2-0 at the end moves the value by 0.02 * 30 * 2 = 1.2 instead of 0.12.
    state.parameters[0].rEnd = 0.02;
    RunSettings settings;
    settings.progress = nullptr;
    // A game source fills in the result and returns true; returning false stops the run.
    auto games = [](const Perturbation& batch, int pairs, int64_t, BatchResult& result) {
        result = closerWins(batch, pairs, 450);
        return true;
    };
    ASSERT_TRUE(runTuning(state, settings, games));
    EXPECT_EQ(state.pairs, 3000);
    EXPECT_NEAR(state.parameters[0].value, 450, 30);
}

TEST(SpsaState, FileKeepsEveryFieldExactly) {
    SpsaState state = twoValueState(500);
    // The counts agree with each other: 30 + 20 + 34 = 84 games, two for each of 42 pairs.
    state.pairs = 42;
    state.wins = 30;
    state.draws = 20;
    state.losses = 34;
    state.firstOpening = 7;
    // More digits than a stream prints by default. The comparisons below are exact, so the file
    // must give back the same double, or a resumed run would drift from an unbroken one.
    state.parameters[0].value = 331.123456789012345;
    const std::string path = temporaryPath("state");
    std::string error;
    ASSERT_TRUE(writeStateFile(path, state, error)) << error;
    SpsaState read;
    ASSERT_TRUE(readStateFile(path, read, error)) << error;
    EXPECT_EQ(read.iterations, 500);
    EXPECT_EQ(read.stability, state.stability);
    EXPECT_EQ(read.alpha, state.alpha);
    EXPECT_EQ(read.gamma, state.gamma);
    EXPECT_EQ(read.pairs, 42);
    EXPECT_EQ(read.wins, 30);
    EXPECT_EQ(read.draws, 20);
    EXPECT_EQ(read.losses, 34);
    EXPECT_EQ(read.random, state.random);
    EXPECT_EQ(read.firstOpening, 7);
    ASSERT_EQ(read.parameters.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        const SpsaParameter &a = state.parameters[i], &b = read.parameters[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.max, b.max);
        EXPECT_EQ(a.cEnd, b.cEnd);
        EXPECT_EQ(a.rEnd, b.rEnd);
    }
    std::remove(path.c_str());
}

TEST(SpsaState, DamagedFilesAreRefusedWithTheirReason) {
    const std::string path = temporaryPath("damaged");
    SpsaState state = twoValueState(500);
    std::string error, whole;
    ASSERT_TRUE(writeStateFile(path, state, error));
    {
        std::ifstream in(path);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Case {
        const char* what;
        std::string text;
    };
    // Each case starts from a file just written and spoils one thing. The added lines go before
    // "end", so the file is still complete and only the line itself can be the reason for refusal;
    // in the range case the value 900 exceeds the maximum of 800.
    const Case cases[] = {
        {"empty", ""},
        {"another header", "morvane-spsa state 2\n" + whole.substr(whole.find('\n') + 1)},
        {"cut short", whole.substr(0, whole.find("parameter LmrBase"))},
        {"an unknown line", whole.substr(0, whole.find("end")) + "colour blue\nend\n"},
        {"a value outside its range", whole.substr(0, whole.find("end")) + "parameter X 1 900 0 800 1 0.002\nend\n"},
        {"a line with more", whole.substr(0, whole.find("pairs")) + "pairs 3 4\n" + whole.substr(whole.find("games"))},
        {"no iterations", whole.substr(0, whole.find("iterations")) + whole.substr(whole.find("alpha"))},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before it is read.
        std::ofstream(path, std::ios::trunc) << c.text;
        SpsaState read;
        // Cleared for each case, or the message of the case before would pass for this one's.
        error.clear();
        EXPECT_FALSE(readStateFile(path, read, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::remove(path.c_str());
    EXPECT_FALSE(readStateFile(path, state, error));
}

// A run stopped part way (here by a game source that fails) resumes from its file to the very
// values of a run that was never stopped.
TEST(SpsaRun, ResumedRunEndsWhereAnUnbrokenOneEnds) {
    // The optimum shifts between 300 and 306 with the opening, so a resumed run that continued at
    // the wrong opening would get other results and end at other values.
    auto model = [](const Perturbation& batch, int pairs, int64_t opening, BatchResult& result) {
        result = closerWins(batch, pairs, 300 + static_cast<double>(opening % 7));
        return true;
    };
    RunSettings settings;
    settings.progress = nullptr;
    settings.batchPairs = 3;

    SpsaState unbroken = twoValueState(60);
    ASSERT_TRUE(runTuning(unbroken, settings, model));

    settings.statePath = temporaryPath("resume");
    SpsaState first = twoValueState(60);
    // Batches of 3 start at pairs 0, 3, ..., 27 and succeed; the one starting at 30 fails, after
    // ten whole batches.
    auto failsAtPair30 = [&](const Perturbation& batch, int pairs, int64_t opening, BatchResult& result) {
        return batch.iteration < 30 && model(batch, pairs, opening, result);
    };
    EXPECT_FALSE(runTuning(first, settings, failsAtPair30));
    SpsaState resumed;
    std::string error;
    // The file must hold the state from before the failed batch, including its random state: the
    // resumed run has to draw the same signs for pair 30 again. Only the file is carried over, not
    // `first`.
    ASSERT_TRUE(readStateFile(settings.statePath, resumed, error)) << error;
    EXPECT_EQ(resumed.pairs, 30);
    ASSERT_TRUE(runTuning(resumed, settings, model));
    EXPECT_EQ(resumed.pairs, 60);
    // Exact equality, since both runs must do the same arithmetic in the same order.
    for (size_t i = 0; i < 2; i++) EXPECT_EQ(resumed.parameters[i].value, unbroken.parameters[i].value);
    EXPECT_EQ(resumed.wins, unbroken.wins);
    EXPECT_EQ(resumed.random, unbroken.random);
    std::remove(settings.statePath.c_str());
}

TEST(SpsaMatch, ArgumentsAndReport) {
    MatchSetup setup;
    setup.matchPath = "/m";
    setup.enginePath = "/e";
    setup.limitArguments = {"--nodes", "5000"};
    Perturbation batch;
    batch.plus = {330, 70};
    batch.minus = {320, 80};
    // Two pairs become four games, and 17 is the opening offset. Option 1 carries the plus value
    // of each parameter and option 2 the minus value, matched to the names by position.
    std::vector<std::string> arguments = matchArguments(setup, {"RazorMargin", "LmrBase"}, batch, 2, 17);
    std::string joined;
    for (const std::string& a : arguments) joined += a + " ";
    EXPECT_EQ(joined,
              "/m --engine1 /e --engine2 /e --name1 plus --name2 minus --option1 RazorMargin=330 --option2 "
              "RazorMargin=320 --option1 LmrBase=70 --option2 LmrBase=80 --games 4 --concurrency 1 "
              "--opening-offset 17 --pgn /dev/null --nodes 5000 ");

    const std::string report =
        "game 4/4: 1-0 engine 1 black (checkmate)  score 2-0-2\n\n"
        "plus vs minus: 4 games at 5000 nodes a move, 1 at once, 1 s\n"
        "Engine 1: 2 wins, 1 draws, 1 losses, score 62.5%\n"
        "Elo difference: +88.7 +/- 798.3 (95%)\n"
        "Time losses: 0 (engine 1: 0, engine 2: 0)\n"
        "Illegal or malformed moves: 0 (engine 1: 0, engine 2: 0)\n"
        "Crashes: 1 (engine 1: 1, engine 2: 0)\n"
        "Hangs: 0 (engine 1: 0, engine 2: 0)\n";
    BatchResult result;
    int failures = 0;
    // The counts come from the "Engine 1" line: the progress line's 2-0-2 would give no draw and
    // two losses. A crash is counted as a failure but does not make the report unreadable.
    ASSERT_TRUE(readMatchReport(report, result, failures));
    EXPECT_EQ(result.wins, 2);
    EXPECT_EQ(result.draws, 1);
    EXPECT_EQ(result.losses, 1);
    EXPECT_EQ(failures, 1);
    // Output without a result line must be refused, not taken for a match without games.
    EXPECT_FALSE(readMatchReport("usage: morvane-match ...\n", result, failures));
}

// The program end to end: a few pairs through the real match program and tuning engine, then the
// same command again resumes the finished state and plays nothing more.
TEST(SpsaProgram, RunsPairsAndResumesFromItsState) {
    __builtin_cpu_init();
    // PEXT belongs to BMI2; on a processor without it the program would die of an illegal
    // instruction.
    if (!__builtin_cpu_supports("bmi2")) GTEST_SKIP() << "the tuning program is the PEXT build";
    const std::string state = temporaryPath("program");
    // A file left under this name would be resumed instead of starting a new run.
    std::remove(state.c_str());
    const std::vector<std::string> command = {MORVANE_SPSA_PROGRAM, "--state", state, "--pairs", "4", "--batch", "1",
                                              "--concurrency", "2", "--nodes", "1000", "--params",
                                              "RazorMargin,FutilityMargin", "--report-every", "2"};
    std::string output;
    int status = -1;
    ASSERT_TRUE(runProgram(command, "", output, status));
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("tuning 2 values"), std::string::npos) << output;
    EXPECT_NE(output.find("pairs 4/4  games 8: "), std::string::npos) << output;
    EXPECT_NE(output.find("finished after 4 pairs"), std::string::npos) << output;
    EXPECT_NE(output.find("  FutilityMargin "), std::string::npos) << output;
    SpsaState read;
    std::string error;
    ASSERT_TRUE(readStateFile(state, read, error)) << error;
    EXPECT_EQ(read.pairs, 4);
    EXPECT_EQ(read.wins + read.draws + read.losses, 8);

    ASSERT_TRUE(runProgram(command, "", output, status));
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("resuming " + state + " at pair 4 of 4"), std::string::npos) << output;
    // One more pair would have raised the total from 8 games to 10.
    EXPECT_EQ(output.find("games 10"), std::string::npos) << output;

    // An unknown value name ends the program with status 1. The separate state path keeps the
    // finished run out of this check.
    ASSERT_TRUE(runProgram({MORVANE_SPSA_PROGRAM, "--state", state + ".other", "--params", "NoSuchValue"}, "", output,
                           status));
    EXPECT_EQ(status, 1);
    std::remove(state.c_str());
}

}  // namespace
