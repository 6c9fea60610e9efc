/*
 * Plays one game between two UCI engine processes while keeping the clocks, the legality checks
 * and the verdict itself. playGame readies both slots, then alternates between asking whether the
 * position has ended and letting GameRun::playOneMove exchange commands with the side to move. The
 * two Side entries hold clocks and ponder state for this game alone, while the EngineSlot behind
 * each outlives it, so a crashed or hung process is retired here and started afresh by the next
 * prepareForGame. A ponder search must be ended by ponderhit or stop before its engine is given
 * another position.
 */
#include "game.h"

#include <sstream>

#include "platform/clock.h"
#include "rules.h"

namespace {

constexpr int64_t HANDSHAKE_MS = 30000;
// Sent and received lines share this limit, so a burst of info lines pushes out the commands
// before it.
constexpr size_t RECENT_LINES = 12;

// One engine's part in the current game.
struct Side {
    EngineSlot* slot = nullptr;
    int64_t remainingMs = 0;
    // Moves since the base time was last granted; counted only when movesToGo is set.
    int movesThisSession = 0;
    bool pondering = false;
    // Compared as text with the opponent's actual move, and meaningful only while pondering is
    // true.
    std::string ponderMove;
};

void remember(EngineSlot& slot, const std::string& line) {
    slot.recentLines.push_back(line);
    if (slot.recentLines.size() > RECENT_LINES) slot.recentLines.erase(slot.recentLines.begin());
}

// The line is remembered before it is written, so a diagnosis shows it even when the write fails.
// A caller that ignores the result learns of a dead engine from its next wait.
bool send(EngineSlot& slot, const std::string& line) {
    remember(slot, "> " + line);
    return sendLine(slot.process, line);
}

std::string firstWord(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    return word;
}

// Reads lines until one starts with `word`; returns LINE with it in `line`, or how the wait failed.
ReadStatus waitFor(EngineSlot& slot, const char* word, uint64_t deadline, std::string& line) {
    while (true) {
        // The deadline is absolute and shared by all lines read here, so a stream of info lines
        // does not extend it.
        ReadStatus status = readLine(slot.process, line, deadline);
        if (status != ReadStatus::LINE) return status;
        remember(slot, "< " + line);
        if (firstWord(line) == word) return ReadStatus::LINE;
        if (firstWord(line) == "id" && line.rfind("id name ", 0) == 0) slot.idName = line.substr(8);
    }
}

// Meant for a failed wait only: LINE would come out as CRASH too.
Failure failureOf(ReadStatus status) { return status == ReadStatus::TIMEOUT ? Failure::HANG : Failure::CRASH; }

// Leaves recentLines in place for a diagnosis; clearing running is what makes prepareForGame start
// a new process.
void retire(EngineSlot& slot) {
    killEngine(slot.process);
    slot.running = false;
}

Failure prepareForGame(EngineSlot& slot) {
    std::string line;
    if (!slot.running) {
        slot.recentLines.clear();
        if (!startEngine(slot.process, slot.setup.path)) return Failure::CRASH;
        slot.running = true;
        send(slot, "uci");
        ReadStatus status = waitFor(slot, "uciok", tickCount() + HANDSHAKE_MS, line);
        if (status != ReadStatus::LINE) {
            retire(slot);
            return failureOf(status);
        }
        // Options go out after uciok and before isready, so the readyok below also shows that the
        // engine has worked through them.
        for (const auto& [name, value] : slot.setup.options) send(slot, "setoption name " + name + " value " + value);
    }
    send(slot, "ucinewgame");
    send(slot, "isready");
    ReadStatus status = waitFor(slot, "readyok", tickCount() + HANDSHAKE_MS, line);
    if (status != ReadStatus::LINE) {
        retire(slot);
        return failureOf(status);
    }
    return Failure::NONE;
}

std::string goCommand(const Side sides[2], int colour, const GameSettings& settings, bool ponder) {
    // A node limit replaces every clock field, so the engine is never told a time that nobody
    // measures.
    if (settings.nodesPerMove > 0) return "go nodes " + std::to_string(settings.nodesPerMove);
    const TimeControl& clock = settings.clock;
    std::string line = ponder ? "go ponder" : "go";
    line += " wtime " + std::to_string(sides[0].remainingMs) + " btime " + std::to_string(sides[1].remainingMs);
    line += " winc " + std::to_string(clock.incrementMs) + " binc " + std::to_string(clock.incrementMs);
    // With 40 moves to a session and 12 already played this sends 28. The counter returns to 0 on
    // reaching 40, so the number sent stays at least 1.
    if (clock.movesToGo > 0) line += " movestogo " + std::to_string(clock.movesToGo - sides[colour].movesThisSession);
    return line;
}

const char* failureText(Failure failure) {
    switch (failure) {
        case Failure::TIME: return "loses on time";
        case Failure::ILLEGAL: return "plays an illegal or malformed move";
        case Failure::CRASH: return "crashed";
        case Failure::HANG: return "hangs";
        case Failure::NONE: break;
    }
    return "";
}

// A "bestmove" that arrived while the engine pondered, before any ponderhit or stop.
bool answeredTooEarly(EngineSlot& slot) {
    std::string line;
    // Each read waits about a millisecond, which drains queued info lines without holding up the
    // game. A closed pipe also ends the loop with false and is left for the next wait to report.
    while (readLine(slot.process, line, tickCount() + 1) == ReadStatus::LINE) {
        remember(slot, "< " + line);
        if (firstWord(line) == "bestmove") return true;
    }
    return false;
}

// State of a single game. The position and positionCommand advance together in playOneMove, so the
// engines are told the same game that the move generator judges.
struct GameRun {
    GameRecord record;
    GamePosition position;
    Side sides[2];
    std::string positionCommand;
    const GameSettings* settings = nullptr;

    // Colour 0 is white. With firstIsWhite set, white maps to slot 0 and black to slot 1;
    // otherwise the two are exchanged.
    int slotIndex(int colour) const { return (colour == 0) == (record.firstIsWhite != 0) ? 0 : 1; }

    std::string diagnosis(int colour, Failure failure, const std::string& detail) {
        EngineSlot& slot = *sides[colour].slot;
        std::string text = "engine " + std::to_string(slotIndex(colour) + 1) + " (" + slot.setup.name + ", " +
                           (colour == 0 ? "white" : "black") + ") " + failureText(failure);
        if (!detail.empty()) text += ": " + detail;
        text += "\n  " + positionCommand + "\n  its last lines:";
        for (const std::string& line : slot.recentLines) text += "\n    " + line;
        return text;
    }

    void finish(const std::string& result, const std::string& termination) {
        record.result = result;
        record.termination = termination;
        double whiteScore = result == "1-0" ? 1.0 : result == "0-1" ? 0.0 : 0.5;
        // If the result is "0-1" and engine 1 had black, whiteScore is 0 and firstScore becomes 1.
        // Only the exact values 0, 0.5 and 1 arise, which lets the caller compare them with ==.
        record.firstScore = record.firstIsWhite ? whiteScore : 1.0 - whiteScore;
    }

    void lose(int colour, Failure failure, const std::string& detail) {
        record.failure = failure;
        record.failedEngine = slotIndex(colour);
        record.diagnosis = diagnosis(colour, failure, detail);
        // After a time loss or an illegal move the process is kept for the next game; only a dead
        // or silent one is replaced.
        if (failure == Failure::CRASH || failure == Failure::HANG) retire(*sides[colour].slot);
        finish(colour == 0 ? "0-1" : "1-0", std::string(colour == 0 ? "white " : "black ") + failureText(failure));
    }

    // Ends a ponder search with "stop" and waits for its answer; false when the engine fails.
    bool stopPondering(int colour, Failure& failure, std::string& detail) {
        Side& side = sides[colour];
        side.pondering = false;
        send(*side.slot, "stop");
        std::string line;
        ReadStatus status =
            waitFor(*side.slot, "bestmove", tickCount() + static_cast<uint64_t>(settings->hangMarginMs), line);
        // The move itself is dropped, because it answers a position that was not reached. Waiting
        // for it matters: left in the pipe, it would be taken as the reply to the next go.
        if (status == ReadStatus::LINE) return true;
        failure = failureOf(status);
        detail = "no bestmove after stop while pondering";
        return false;
    }

    // Asks the mover for a move and plays it; false when the game is over.
    bool playOneMove(std::string& lastMove) {
        int colour = position.board.sideToMove;
        Side& side = sides[colour];
        EngineSlot& slot = *side.slot;
        bool ponderHit = false;
        if (side.pondering) {
            if (answeredTooEarly(slot)) {
                lose(colour, Failure::ILLEGAL, "bestmove while pondering, before ponderhit or stop");
                return false;
            }
            if (lastMove == side.ponderMove) {
                side.pondering = false;
                // The engine is already searching this very position, so a hit needs no new
                // position or go, and its clock starts only now.
                ponderHit = send(slot, "ponderhit");
                record.ponderHits++;
            } else {
                record.ponderMisses++;
                Failure failure;
                std::string detail;
                if (!stopPondering(colour, failure, detail)) {
                    lose(colour, failure, detail);
                    return false;
                }
            }
        }
        if (!ponderHit) {
            send(slot, positionCommand);
            send(slot, goCommand(sides, colour, *settings, false));
        }
        // At fixed nodes no clock runs: an engine hangs only once silent for the hang margin.
        const bool clockRuns = settings->nodesPerMove == 0;
        uint64_t start = tickCount();
        std::string line;
        // With 8000 ms left and a margin of 10000, a reply after 8500 ms is a time loss below,
        // while silence up to 18000 ms is a hang.
        ReadStatus status =
            waitFor(slot, "bestmove", start + (clockRuns ? side.remainingMs : 0) + settings->hangMarginMs, line);
        int64_t elapsed = static_cast<int64_t>(tickCount() - start);
        if (status != ReadStatus::LINE) {
            // The exit description is taken before lose() kills the process, so it tells how the
            // engine ended by itself.
            lose(colour, failureOf(status), status == ReadStatus::TIMEOUT ? "no bestmove" : exitDescription(slot.process));
            return false;
        }
        if (clockRuns && elapsed > side.remainingMs) {
            lose(colour, Failure::TIME,
                 "used " + std::to_string(elapsed) + " ms of " + std::to_string(side.remainingMs) + " ms");
            return false;
        }
        std::istringstream words(line);
        std::string word, moveText, ponderWord, ponderText;
        // A reply such as "bestmove e2e4 ponder e7e5" fills all four words; absent ones stay
        // empty.
        words >> word >> moveText >> ponderWord >> ponderText;
        Move move = legalMoveFromText(position, moveText);
        if (move == MOVE_NONE) {
            lose(colour, Failure::ILLEGAL, "\"" + line + "\"");
            return false;
        }
        // SAN depends on the position before the move, so it is taken ahead of playMove.
        record.sanMoves.push_back(sanOf(position, move));
        playMove(position, move);
        positionCommand += (record.sanMoves.size() == 1 ? " moves " : " ") + moveText;
        lastMove = moveText;

        if (clockRuns) {
            // Measured before the increment: 8000 ms left, 300 used and 80 added records 7700 here
            // and leaves 7780 on the clock.
            if (side.remainingMs - elapsed < record.leastTimeLeftMs) record.leastTimeLeftMs = side.remainingMs - elapsed;
            side.remainingMs += settings->clock.incrementMs - elapsed;
            // The counter moves only when sessions are in use; the session's last move earns a
            // fresh base on top of what is left.
            if (settings->clock.movesToGo > 0 && ++side.movesThisSession == settings->clock.movesToGo) {
                side.movesThisSession = 0;
                side.remainingMs += settings->clock.baseMs;
            }
        }

        // The position already includes the move just played, so no ponder search starts once that
        // move has ended the game.
        if (settings->ponder && ponderWord == "ponder" && gameEndOf(position) == GameEnd::NONE) {
            if (legalMoveFromText(position, ponderText) == MOVE_NONE) {
                lose(colour, Failure::ILLEGAL, "ponder move in \"" + line + "\"");
                return false;
            }
            side.pondering = true;
            side.ponderMove = ponderText;
            // The guessed move goes into the sent text only; positionCommand must keep to moves
            // really played.
            send(slot, positionCommand + " " + ponderText);
            send(slot, goCommand(sides, colour, *settings, true));
        }
        return true;
    }
};

}  // namespace

bool prepareEngine(EngineSlot& slot) { return prepareForGame(slot) == Failure::NONE; }

GameRecord playGame(EngineSlot* slots, const std::string& fen, int firstIsWhite, const GameSettings& settings) {
    GameRun run;
    run.settings = &settings;
    run.record.fen = fen;
    run.record.firstIsWhite = firstIsWhite;
    // The result is not looked at, so fen has to be one that setUpPosition accepts.
    setUpPosition(run.position, fen, settings.chess960);
    run.positionCommand = "position fen " + fen;
    for (int colour = 0; colour < 2; colour++) {
        run.sides[colour].slot = &slots[run.slotIndex(colour)];
        run.sides[colour].remainingMs = settings.clock.baseMs;
    }
    for (int colour = 0; colour < 2; colour++) {
        // White is readied first, and a failure here loses the game before a move is made.
        Failure failure = prepareForGame(*run.sides[colour].slot);
        if (failure != Failure::NONE) {
            run.lose(colour, failure, "while starting or at ucinewgame/isready");
            return run.record;
        }
    }

    std::string lastMove;
    while (true) {
        GameEnd end = gameEndOf(run.position);
        if (end != GameEnd::NONE) {
            bool mated = end == GameEnd::CHECKMATE;
            // In checkmate the side to move is the one mated; every other ending counts as a draw.
            int loser = run.position.board.sideToMove;
            run.finish(mated ? (loser == 0 ? "0-1" : "1-0") : "1/2-1/2", gameEndText(end));
            break;
        }
        if (!run.playOneMove(lastMove)) break;
    }

    // An engine still pondering when the game ends must answer its stop like any other.
    for (int colour = 0; colour < 2; colour++) {
        Side& side = run.sides[colour];
        if (!side.pondering || !side.slot->running) continue;
        // These defaults describe the early answer; stopPondering overwrites both when it is the
        // one to fail.
        Failure failure = Failure::ILLEGAL;
        std::string detail = "bestmove while pondering, before ponderhit or stop";
        if (answeredTooEarly(*side.slot) || !run.stopPondering(colour, failure, detail)) {
            // The result already set stands: this failure is kept in fields of its own and its
            // diagnosis is appended to what is there.
            run.record.quietFailure = failure;
            run.record.quietFailedEngine = run.slotIndex(colour);
            run.record.diagnosis += run.diagnosis(colour, failure, detail);
            retire(*side.slot);
        }
    }
    return run.record;
}
