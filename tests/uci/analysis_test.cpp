// Analysis on the real program: a finished game still shows a score, and a tablebase position
// outside a game is searched, its lines ranked by the tables and scored on a scale an interface
// reads, for every row of the tablebase fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "support/test_data.h"
#include "uci/engine_process.h"
#include "uci/search_info_line.h"

namespace {

struct Answer {
    std::vector<std::string> text;  // every line before bestmove
    std::vector<InfoLine> lines;
    std::string best;
};

Answer answerTo(EngineProcess& engine, const std::string& go) {
    Answer answer;
    engine.send(go);
    std::string line;
    EXPECT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS, &answer.text)) << go;
    answer.text.pop_back();
    std::istringstream words(line);
    std::string keyword;
    words >> keyword >> answer.best;
    for (const std::string& text : answer.text) {
        InfoLine info;
        if (parseInfoLine(text, info)) answer.lines.push_back(info);
    }
    return answer;
}

TEST(Analysis, AFinishedGameShowsItsScoreBeforeBestmove0000) {
    struct Case {
        const char* fen;
        const char* line;
    };
    const Case cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"},          // mated
        {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},             // stalemate
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "info depth 0 score mate 0"},
    };
    EngineProcess engine;
    for (const char* go : {"go depth 10", "go wtime 10000 btime 10000", "go nodes 1000", "go movetime 100"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.fen << ", " << go);
            engine.send(std::string("position fen ") + c.fen);
            const Answer answer = answerTo(engine, go);
            EXPECT_EQ(answer.best, "0000");
            ASSERT_EQ(answer.text.size(), 1u);
            EXPECT_EQ(answer.text[0], c.line);
        }
    }
    // An infinite or ponder search of a finished game still waits for its command.
    engine.send(std::string("position fen ") + cases[0].fen);
    for (const char* go : {"go infinite", "go ponder wtime 1000 btime 1000"}) {
        engine.send(go);
        std::string line;
        std::vector<std::string> seen;
        EXPECT_FALSE(engine.waitFor("bestmove", line, 300, &seen)) << go;
        engine.send("stop");
        EXPECT_TRUE(engine.waitFor("bestmove", line, SEARCH_ANSWER_MS, &seen)) << go;
        EXPECT_EQ(seen.front(), cases[0].line);
    }
}

struct FixtureRow {
    std::string fen;
    int wdl;
    int dtz;
    std::vector<std::string> moves;  // the moves the tables rank best
    int score;                       // the game's root line: 31871 less the distance, or 0
};

std::vector<FixtureRow> fixtureRows(const char* name) {
    std::vector<FixtureRow> rows;
    for (const std::string& text : readTestDataLines(name)) {
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream in(text);
        for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
        if (fields.size() < 5) continue;
        FixtureRow row{fields[0], std::atoi(fields[1].c_str()), std::atoi(fields[2].c_str()), {},
                       std::atoi(fields[4].c_str())};
        std::istringstream moves(fields[3]);
        for (std::string move; moves >> move;) row.moves.push_back(move);
        rows.push_back(row);
    }
    return rows;
}

Board boardOf(const FixtureRow& row) {
    Board board{};
    EXPECT_TRUE(boardFromFEN(board, row.fen.c_str(), 0)) << row.fen;
    return board;
}

int countLegalMoves(Board board) {
    Move moves[MAX_MOVES];
    int count = 0;
    genAllLegalMoves(board, moves, count);
    return count;
}

// Whether play goes on after the move: a legal reply, enough material to mate, and the fifty-move
// rule not yet reached.
bool playGoesOnAfter(const FixtureRow& row, const std::string& text) {
    Board board = boardOf(row);
    const Move move = legalMoveFromText(board, text.c_str());
    if (move == MOVE_NONE) return false;
    UndoRecord undo;
    applyMove(board, move, undo);
    const bool mating = (board.byType[PAWN] | board.byType[ROOK] | board.byType[QUEEN]) != 0 ||
                        popcount(board.byType[KNIGHT] | board.byType[BISHOP]) > 1;
    return countLegalMoves(board) > 0 && mating && board.fiftyMoveCount < 100;
}

// Whether a line's centipawns agree with the row: 20000 less the plies to zeroing for a win, the
// negative for a loss, 0 where the tables or the fifty-move rule draw. A line shows its move's own
// distance, which the tables may store one ply off the root's; so within a ply, and a result the
// fifty-move rule decides may fall either way when that ply is the hundredth.
bool scoreAgreesWithRow(int shown, const FixtureRow& row) {
    const int rowPlies = row.score > 0 ? 31871 - row.score : row.score < 0 ? 31871 + row.score : 0;
    const int plies = shown > 0 ? 20000 - shown : shown < 0 ? 20000 + shown : 0;
    if (rowPlies && plies) return (shown > 0) == (row.score > 0) && std::abs(plies - rowPlies) <= 1;
    if (!rowPlies && !plies) return true;
    const int halfmoves = boardOf(row).fiftyMoveCount;
    return std::abs(halfmoves + std::abs(row.dtz) - 100) <= 1;
}

struct RowSet {
    const char* file;
    bool withFivePieces;
};

class TablebaseAnalysis : public testing::TestWithParam<RowSet> {};

// Every row searched outside a game, with one or three lines, to a depth, a node count, a move
// time, or on a clock with three lines: the move played is one the tables rank best (any drawing
// move in a drawn row); the last depth shows the lines asked for (all of them when it completed),
// the first with the row's result or a mate of the winning side, each with a score inside the
// tablebase scale unless a mate, and a line of more than one move where play goes on.
TEST_P(TablebaseAnalysis, EveryFixtureRowIsSearchedAndScoredByTheTables) {
    const RowSet set = GetParam();
    if (set.withFivePieces) SKIP_WITHOUT_FIVE_PIECE_TABLES();
    const std::vector<FixtureRow> rows = fixtureRows(set.file);
    ASSERT_FALSE(rows.empty());
    EngineProcess engine;
    const std::string dirs = threeFourPieceDir() + (set.withFivePieces ? ";" + fivePieceDir() : "");
    engine.send("setoption name SyzygyPath value " + dirs);
    const char* const limits[] = {"go depth 5", "go nodes 3000", "go movetime 10", "go wtime 300 btime 300"};
    for (size_t i = 0; i < rows.size(); i++) {
        const FixtureRow& row = rows[i];
        const char* go = limits[i % 4];
        // A clock makes a game only with one line.
        const int multiPV = i % 4 == 3 || i % 2 == 0 ? 3 : 1;
        SCOPED_TRACE(testing::Message() << row.fen << ", " << go << ", MultiPV " << multiPV);
        engine.send("setoption name MultiPV value " + std::to_string(multiPV));
        engine.send("position fen " + row.fen);
        const Answer answer = answerTo(engine, go);
        ASSERT_FALSE(answer.lines.empty());
        // With a clock and a single legal move, only one line can be shown: a game.
        if (i % 4 == 3 && countLegalMoves(boardOf(row)) == 1) continue;

        const int lastDepth = answer.lines.back().depth;
        EXPECT_GE(lastDepth, 1);
        EXPECT_GT(answer.lines.back().nodes, 0u);  // searched, not answered at once
        std::vector<InfoLine> last;
        for (const InfoLine& info : answer.lines)
            if (info.depth == lastDepth) last.push_back(info);
        ASSERT_EQ(last[0].multipv, 1);
        ASSERT_FALSE(last[0].pv.empty());
        // Only a depth limit is sure to end on a completed depth; the others may cut the last
        // depth short after some of its lines.
        if (i % 4 == 0) {
            EXPECT_EQ(static_cast<int>(last.size()), std::min(multiPV, countLegalMoves(boardOf(row))));
            EXPECT_EQ(last[0].pv[0], answer.best);
        } else {
            EXPECT_LE(static_cast<int>(last.size()), multiPV);
        }
        if (row.dtz != 0) {
            EXPECT_NE(std::find(row.moves.begin(), row.moves.end(), answer.best), row.moves.end());
        }

        if (last[0].mate) {
            EXPECT_NE(row.score, 0);
            EXPECT_EQ(last[0].score > 0, row.score > 0);
        } else {
            EXPECT_TRUE(scoreAgreesWithRow(last[0].score, row)) << last[0].score << " for " << row.score;
        }
        for (const InfoLine& info : last) {
            EXPECT_FALSE(info.bounded);
            if (!info.mate) {
                EXPECT_LT(std::abs(info.score), 20000);
            }
            if (playGoesOnAfter(row, info.pv[0])) {
                EXPECT_GE(info.pv.size(), 2u) << info.pv[0];
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, TablebaseAnalysis,
                         testing::Values(RowSet{"syzygy.tsv", false}, RowSet{"syzygy5.tsv", true}),
                         [](const testing::TestParamInfo<RowSet>& info) {
                             return info.param.withFivePieces ? std::string("FivePieces") : std::string("UpToFour");
                         });

}  // namespace
