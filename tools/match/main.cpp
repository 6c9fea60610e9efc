// morvane-match: plays two UCI engines against each other from a list of openings, each opening
// twice with the colours swapped, several games at once, under a clock this program keeps itself,
// and judges every game with the engine's own move generator. Reports the score with Elo
// estimates by games and by game pairs (one opening, both colours) and counts time losses,
// illegal or malformed moves, crashes and hangs apart; writes the games as PGN (SAN movetext). A developer tool for Linux (fork, exec and pipes). With --nodes
// every move is searched to that many nodes and no clock runs. With --sprt the match is a
// sequential test and stops once it accepts either hypothesis (see sprt.h); --games is its limit.
//
// morvane-match --engine1 PATH --engine2 PATH [--name1 TEXT] [--name2 TEXT]
//               [--option1 NAME=VALUE]... [--option2 NAME=VALUE]... [--option NAME=VALUE]...
//               [--games N] [--concurrency N] [--tc [MOVES/]SECONDS[+INCREMENT] | --nodes N]
//               [--openings FILE] [--opening-offset K] [--chess960] [--ponder]
//               [--pgn FILE] [--hang-margin MS] [--sprt ELO0,ELO1[,ALPHA,BETA]]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "board/tables.h"
#include "board/zobrist.h"
#include "elo.h"
#include "game.h"
#include "platform/clock.h"
#include "rules.h"
#include "sprt.h"

namespace {

// main and parseArguments finish filling this before the first worker starts, and nothing changes
// it afterwards, so the workers read it without the lock.
struct MatchSettings {
    EngineSetup engines[2];
    GameSettings game;
    int games = 100;
    int concurrency = 1;
    int openingOffset = 0;
    std::string openingsPath = MORVANE_TEST_DATA_DIR "/openings.epd";
    std::string pgnPath = "match.pgn";
    // Goes through parseTimeControl even when --tc is absent, so the default obeys the same syntax
    // as the flag. In a node match it is replaced by the text that the report shows.
    std::string timeControlText = "8+0.08";
    bool sequentialTest = false;
    SprtSettings sprt;
};

// Sizes both the tally rows, indexed by the value of a Failure, and the list of names in report,
// so all three must change together.
constexpr int FAILURE_KINDS = 5;

struct Tally {
    int wins = 0, draws = 0, losses = 0;  // engine 1's view
    int failures[FAILURE_KINDS][2] = {};  // by Failure and engine
    int finished = 0;
    int ponderHits = 0, ponderMisses = 0;
    // INT64_MAX means that no game has lowered it yet, and report then leaves the line out.
    int64_t leastTimeLeftMs = INT64_MAX;
};

void usage() {
    std::fprintf(stderr,
                 "usage: morvane-match --engine1 PATH --engine2 PATH [--name1 TEXT] [--name2 TEXT]\n"
                 "  [--option1 NAME=VALUE]... [--option2 NAME=VALUE]... [--option NAME=VALUE]...\n"
                 "  [--games N] [--concurrency N] [--tc [MOVES/]SECONDS[+INCREMENT] | --nodes N]\n"
                 "  [--openings FILE] [--opening-offset K] [--chess960] [--ponder]\n"
                 "  [--pgn FILE] [--hang-margin MS] [--sprt ELO0,ELO1[,ALPHA,BETA]]\n");
}

// Splits at the first equals sign, so the value may hold more of them or be empty: "Hash=" gives
// an empty value, while "=5" has no name and is refused.
bool parseOption(const char* text, std::vector<std::pair<std::string, std::string>>& options) {
    const char* equals = std::strchr(text, '=');
    if (!equals || equals == text) return false;
    options.emplace_back(std::string(text, equals), std::string(equals + 1));
    return true;
}

// "40/60+0.5" gives movesToGo 40, baseMs 60000 and incrementMs 500; without a slash movesToGo
// stays 0. On false, clock may already be partly changed, so the caller must not use it.
bool parseTimeControl(const std::string& text, TimeControl& clock) {
    std::string rest = text;
    clock.movesToGo = 0;
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        clock.movesToGo = std::atoi(rest.substr(0, slash).c_str());
        // atoi gives 0 when there is no number, so "/60" is refused here.
        if (clock.movesToGo <= 0) return false;
        rest = rest.substr(slash + 1);
    }
    size_t plus = rest.find('+');
    // strtod's end points into the text it read, so each text is kept while its end is tested.
    char* end;
    // Without a plus sign `plus` is npos, and substr then takes the whole text.
    const std::string baseText = rest.substr(0, plus);
    double base = std::strtod(baseText.c_str(), &end);
    // An empty base passes the first test, because strtod stops at once on the terminator, but its
    // value of 0 fails the second.
    if (*end || base <= 0) return false;
    double increment = 0;
    if (plus != std::string::npos) {
        const std::string incrementText = rest.substr(plus + 1);
        increment = std::strtod(incrementText.c_str(), &end);
        if (*end || increment < 0) return false;
    }
    // The cast truncates, so half a millisecond is added first to round: a product that lands just
    // below 80 still becomes 80.
    clock.baseMs = static_cast<int64_t>(base * 1000 + 0.5);
    clock.incrementMs = static_cast<int64_t>(increment * 1000 + 0.5);
    return true;
}

// Reads the flags in order, a later one overriding an earlier one of the same name, then checks
// the ranges and builds each engine's option list. On false the settings are left half filled, and
// main quits.
bool parseArguments(int argc, char** argv, MatchSettings& settings) {
    std::vector<std::pair<std::string, std::string>> common;
    for (int i = 1; i < argc; i++) {
        std::string flag = argv[i];
        bool hasValue = i + 1 < argc;
        const char* value = hasValue ? argv[i + 1] : "";
        // The two flags without a value are tested before hasValue, so either may come last on the
        // command line. An option flag whose value parses well makes its own condition false and
        // falls down the chain; the last test then lets it through instead of refusing it. In the
        // same way --sprt is parsed by one branch and switched on by the next.
        if (flag == "--chess960") settings.game.chess960 = 1;
        else if (flag == "--ponder") settings.game.ponder = true;
        else if (!hasValue) return false;
        else if (flag == "--engine1") settings.engines[0].path = value;
        else if (flag == "--engine2") settings.engines[1].path = value;
        else if (flag == "--name1") settings.engines[0].name = value;
        else if (flag == "--name2") settings.engines[1].name = value;
        else if (flag == "--option1" && !parseOption(value, settings.engines[0].options)) return false;
        else if (flag == "--option2" && !parseOption(value, settings.engines[1].options)) return false;
        else if (flag == "--option" && !parseOption(value, common)) return false;
        else if (flag == "--games") settings.games = std::atoi(value);
        else if (flag == "--concurrency") settings.concurrency = std::atoi(value);
        else if (flag == "--openings") settings.openingsPath = value;
        else if (flag == "--opening-offset") settings.openingOffset = std::atoi(value);
        else if (flag == "--pgn") settings.pgnPath = value;
        else if (flag == "--hang-margin") settings.game.hangMarginMs = std::atoll(value);
        else if (flag == "--tc") settings.timeControlText = value;
        else if (flag == "--nodes") settings.game.nodesPerMove = std::atoll(value);
        else if (flag == "--sprt" && !parseSprtSettings(value, settings.sprt)) return false;
        else if (flag == "--sprt") settings.sequentialTest = true;
        else if (flag.rfind("--option", 0) != 0) return false;
        // Steps over the value that the flag has used.
        if (flag != "--chess960" && flag != "--ponder") i++;
    }
    if (settings.engines[0].path.empty() || settings.engines[1].path.empty()) return false;
    // atoi turns text without a number into 0, so "--games x" is refused by this test as well.
    if (settings.games <= 0 || settings.concurrency <= 0 || settings.openingOffset < 0) return false;
    if (settings.game.hangMarginMs < 0 || settings.game.nodesPerMove < 0) return false;
    if (settings.game.nodesPerMove > 0 && settings.game.ponder) return false;  // nothing to ponder on
    // Runs in a node match too, so a malformed --tc is refused there as well. It must come before
    // the text is replaced below, since "5000 nodes a move" is not a time control.
    if (!parseTimeControl(settings.timeControlText, settings.game.clock)) return false;
    if (settings.game.nodesPerMove > 0)
        settings.timeControlText = std::to_string(settings.game.nodesPerMove) + " nodes a move";
    // The list is rebuilt with the shared options first and the engine's own last. With --option
    // Hash=64 and --option1 Hash=128, engine 1 gets both entries in that order; duplicates are not
    // removed.
    for (EngineSetup& engine : settings.engines) {
        std::vector<std::pair<std::string, std::string>> options = common;
        if (settings.game.chess960) options.emplace_back("UCI_Chess960", "true");
        if (settings.game.ponder) options.emplace_back("Ponder", "true");
        options.insert(options.end(), engine.options.begin(), engine.options.end());
        engine.options = options;
    }
    return true;
}

// The position part of each line (four FEN fields, and the move counters when present); lines that
// are not positions are skipped with a warning.
std::vector<std::string> loadOpenings(const std::string& path, int chess960) {
    // A file that cannot be opened gives no lines and so an empty list, which main reports as
    // having no playable openings.
    std::vector<std::string> openings;
    std::ifstream file(path);
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        number++;
        std::istringstream words(line);
        std::vector<std::string> fields;
        std::string word;
        while (fields.size() < 6 && words >> word) fields.push_back(word);
        // Blank lines are passed over without a warning but still counted, so the numbers in the
        // warnings match the file.
        if (fields.empty()) continue;
        if (fields.size() < 4) {
            std::fprintf(stderr, "%s:%d: not a position, skipped\n", path.c_str(), number);
            continue;
        }
        // In an EPD line the words after the fourth field may be operations such as "bm e4;", so
        // they are taken as counters only when both consist of digits. Otherwise the opening gets
        // " 0 1".
        bool counters = fields.size() == 6 && std::strspn(fields[4].c_str(), "0123456789") == fields[4].size() &&
                        std::strspn(fields[5].c_str(), "0123456789") == fields[5].size();
        std::string fen = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
        fen += counters ? " " + fields[4] + " " + fields[5] : " 0 1";
        GamePosition position;
        // An opening that is already mate, stalemate or a draw would make a game without moves, so
        // it is dropped here. Setting it up with the match's chess960 value tests it under the
        // same rules as the games.
        if (!setUpPosition(position, fen, chess960) || gameEndOf(position) != GameEnd::NONE) {
            std::fprintf(stderr, "%s:%d: not a playable position, skipped\n", path.c_str(), number);
            continue;
        }
        openings.push_back(fen);
    }
    return openings;
}

// A quote or a backslash inside a PGN string must have a backslash before it, or the tag would end
// early for a reader.
std::string pgnTag(const char* name, const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return std::string("[") + name + " \"" + escaped + "\"]\n";
}

// The day in UTC on which the record is written, not when the game began. tm_year counts from 1900
// and tm_mon from 0, hence the two additions.
std::string todayInPgnForm() {
    std::time_t now = std::time(nullptr);
    std::tm utc;
    gmtime_r(&now, &utc);
    char text[16];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return text;
}

// `names` is indexed by engine, not by colour, so firstIsWhite picks which name goes under White
// and which under Black. The moves arrive as SAN text and are only numbered and wrapped here, not
// replayed.
std::string pgnOf(const GameRecord& game, int round, const MatchSettings& settings, const std::string names[2]) {
    std::string text;
    text += pgnTag("Event", "morvane-match");
    text += pgnTag("Site", "local");
    text += pgnTag("Date", todayInPgnForm());
    text += pgnTag("Round", std::to_string(round));
    text += pgnTag("White", names[game.firstIsWhite ? 0 : 1]);
    text += pgnTag("Black", names[game.firstIsWhite ? 1 : 0]);
    text += pgnTag("Result", game.result);
    // A game that starts from a given position needs SetUp "1" together with the FEN tag, or a PGN
    // reader would assume the usual starting position.
    text += pgnTag("SetUp", "1");
    text += pgnTag("FEN", game.fen);
    if (settings.game.chess960) text += pgnTag("Variant", "Chess960");
    // PGN has no form for a node limit: "-", with the limit in a tag of its own.
    text += pgnTag("TimeControl", settings.game.nodesPerMove > 0 ? "-" : settings.timeControlText);
    if (settings.game.nodesPerMove > 0) text += pgnTag("NodesPerMove", std::to_string(settings.game.nodesPerMove));
    text += pgnTag("Termination", game.termination);
    text += "\n";

    GamePosition position;
    // Set up only to learn the move number and the side to move at the start.
    setUpPosition(position, game.fen, settings.game.chess960);
    int moveNumber = position.board.fullMoveNumber;
    int side = position.board.sideToMove;
    std::string movetext, lineText;
    auto append = [&](const std::string& token) {
        // Breaks the line before a token that would take it past 79 characters; the 1 is the space
        // between them.
        if (!lineText.empty() && lineText.size() + 1 + token.size() > 79) {
            movetext += lineText + "\n";
            lineText.clear();
        }
        lineText += (lineText.empty() ? "" : " ") + token;
    };
    // White's moves carry a number, and Black's only when the game opens with one. From a position
    // with Black to move at move 12 this gives "12... Nf6 13. Nf3": the number rises after Black's
    // move.
    for (size_t i = 0; i < game.sanMoves.size(); i++) {
        if (side == 0) append(std::to_string(moveNumber) + ".");
        else if (i == 0) append(std::to_string(moveNumber) + "...");
        append(game.sanMoves[i]);
        if (side == 1) moveNumber++;
        side ^= 1;
    }
    // In PGN, text in braces is a comment, and the result must be the last token of the game.
    append("{" + game.termination + "}");
    append(game.result);
    return text + movetext + lineText + "\n\n";
}

// "LLR -0.31 (-2.94, 2.94)": the ratio now and the bounds of the sequential test.
std::string llrText(const SequentialTest& test) {
    char text[96];
    std::snprintf(text, sizeof text, "LLR %.2f (%.2f, %.2f)", test.llr, sprtLowerBound(test.settings),
                  sprtUpperBound(test.settings));
    return text;
}

// State shared by all workers. The lock guards nextGame, the tallies, the test and the PGN file
// while games run; settings, openings and names are fixed before the threads start. After the
// threads are joined, report reads everything without the lock.
struct Match {
    MatchSettings settings;
    std::vector<std::string> openings;
    std::string names[2];
    std::mutex lock;
    int nextGame = 0;
    Tally tally;
    PairTally pairs;      // every game, the test's or not
    SequentialTest test;  // the test's counts stay as they were at its verdict; later games go to the tally only
    FILE* pgn = nullptr;

    // Holds the lock to the end, so the counts, the PGN text and the progress line of one game are
    // never mixed with another's.
    void record(int gameIndex, const GameRecord& game) {
        std::lock_guard<std::mutex> guard(lock);
        // 0 and 1 are exact as doubles, so comparing for equality is sound; any other score counts
        // as a draw.
        if (game.firstScore == 1.0) tally.wins++;
        else if (game.firstScore == 0.0) tally.losses++;
        else tally.draws++;
        if (game.failure != Failure::NONE) tally.failures[static_cast<int>(game.failure)][game.failedEngine]++;
        // Counted besides the failure above, so one game can add two failures and their sum may
        // exceed the number of games.
        if (game.quietFailure != Failure::NONE)
            tally.failures[static_cast<int>(game.quietFailure)][game.quietFailedEngine]++;
        tally.finished++;
        recordPairedGame(pairs, gameIndex, game.firstScore);
        tally.ponderHits += game.ponderHits;
        tally.ponderMisses += game.ponderMisses;
        if (game.leastTimeLeftMs < tally.leastTimeLeftMs) tally.leastTimeLeftMs = game.leastTimeLeftMs;
        if (!game.diagnosis.empty()) std::fprintf(stderr, "game %d: %s\n", gameIndex + 1, game.diagnosis.c_str());
        std::fputs(pgnOf(game, gameIndex + 1, settings, names).c_str(), pgn);
        // Flushed after each game, so the finished games are in the file even if the match is
        // killed.
        std::fflush(pgn);
        // True for one game at most, the one whose pair crosses a bound: once there is a verdict,
        // recordTestGame returns false. Without --sprt the test is never fed, its verdict stays
        // NONE and only --games ends the match.
        bool decided = settings.sequentialTest && recordTestGame(test, gameIndex, game.firstScore) &&
                       test.verdict != SprtVerdict::NONE;
        std::string testText = settings.sequentialTest ? "  " + llrText(test) : "";
        // The first number counts finished games and is not the game's index, since with several
        // workers game 5 may end before game 4. The PGN round and the diagnosis use the index plus
        // one.
        std::printf("game %d/%d: %s %s (%s)  score %d-%d-%d%s\n", tally.finished, settings.games, game.result.c_str(),
                    game.firstIsWhite ? "engine 1 white" : "engine 1 black", game.termination.c_str(), tally.wins,
                    tally.draws, tally.losses, testText.c_str());
        if (decided)
            std::printf("SPRT: %s after %lld pairs; no new game starts\n", verdictText(test.verdict),
                        static_cast<long long>(pairsCounted(test.paired.counts)));
        std::fflush(stdout);
    }

    // The loop of one worker thread. Its two engine slots are its own and last from game to game,
    // while the games are handed out through nextGame until none are left or the test has a
    // verdict.
    void work() {
        EngineSlot slots[2];
        for (int i = 0; i < 2; i++) slots[i].setup = settings.engines[i];
        while (true) {
            int gameIndex;
            {
                // Held only while a game is claimed; held during playGame it would let just one
                // game run at a time. The verdict is read under it because record, on another
                // thread, may be writing it.
                std::lock_guard<std::mutex> guard(lock);
                if (nextGame >= settings.games || test.verdict != SprtVerdict::NONE) break;
                gameIndex = nextGame++;
            }
            // Games 2k and 2k + 1 share an opening, and the list wraps round: with offset 3 and 10
            // openings, games 14 and 15 take opening (3 + 7) % 10 = 0. main has made sure that the
            // list is not empty, so the remainder is defined.
            const std::string& fen = openings[(settings.openingOffset + gameIndex / 2) % openings.size()];
            // The third argument alternates within a pair, which swaps the colours.
            // recordPairedGame relies on the same numbering.
            GameRecord game = playGame(slots, fen, gameIndex % 2 == 0, settings.game);
            record(gameIndex, game);
        }
        for (EngineSlot& slot : slots) stopEngine(slot.process);
    }
};

// The name to report: the one given, else the engine's "id name", else its path.
std::string engineName(EngineSetup& setup) {
    // A given name spares starting the engine just to ask for its own.
    if (!setup.name.empty()) return setup.name;
    EngineSlot probe;
    probe.setup = setup;
    std::string name = prepareEngine(probe) && !probe.idName.empty() ? probe.idName : setup.path;
    // Reached whether or not the engine could be prepared. The probe is apart from the workers'
    // slots, so no worker inherits its process.
    stopEngine(probe.process);
    return name;
}

// The test may cover fewer games than were played: games without a partner and those that finish
// after the verdict are left out. 250 counted pairs out of 504 games print as "500 of the 504
// games".
void reportTest(const SequentialTest& test, int games) {
    const SprtSettings& s = test.settings;
    const int64_t* pairs = test.paired.counts.pairs;
    long long counted = pairsCounted(test.paired.counts);
    std::printf("SPRT Elo0 %.1f, Elo1 %.1f, alpha %g, beta %g: %lld pairs (%lld of the %d games)\n", s.elo0, s.elo1,
                s.alpha, s.beta, counted, 2 * counted, games);
    std::printf("Pairs scoring 0, 0.5, 1, 1.5, 2: %lld, %lld, %lld, %lld, %lld\n", static_cast<long long>(pairs[0]),
                static_cast<long long>(pairs[1]), static_cast<long long>(pairs[2]), static_cast<long long>(pairs[3]),
                static_cast<long long>(pairs[4]));
    std::printf("%s\n", llrText(test).c_str());
    std::printf("SPRT verdict: %s\n", verdictText(test.verdict));
}

void reportPairs(const PairTally& pairs) {
    const int64_t* counts = pairs.counts.pairs;
    std::printf("Game pairs scoring 0, 0.5, 1, 1.5, 2: %lld, %lld, %lld, %lld, %lld", static_cast<long long>(counts[0]),
                static_cast<long long>(counts[1]), static_cast<long long>(counts[2]), static_cast<long long>(counts[3]),
                static_cast<long long>(counts[4]));
    // Games are left over when --games is odd, or when a verdict stops the match after just one
    // game of a pair was claimed.
    if (!pairs.unpaired.empty()) std::printf(" (%zu games without their pair left out)", pairs.unpaired.size());
    std::printf("\n");
    EloEstimate elo = eloEstimateOfPairs(pairs.counts);
    // The test on the pair count in the second branch keeps a match without a complete pair from
    // being described as one-sided.
    if (elo.defined) std::printf("Elo difference by game pairs: %+.1f +/- %.1f (95%%)\n", elo.difference, elo.margin);
    else if (pairsCounted(pairs.counts) > 0)
        std::printf("Elo difference by game pairs: undefined (one side scored everything or nothing)\n");
}

void report(const Match& match, uint64_t elapsedMs) {
    const Tally& t = match.tally;
    // Taken from the results and not from --games, because a sequential test may stop the match
    // early.
    int games = t.wins + t.draws + t.losses;
    std::printf("\n%s vs %s: %d games at %s%s%s, %d at once, %.0f s\n", match.names[0].c_str(),
                match.names[1].c_str(), games, match.settings.timeControlText.c_str(),
                match.settings.game.ponder ? ", pondering" : "", match.settings.game.chess960 ? ", Chess960" : "",
                match.settings.concurrency, elapsedMs / 1000.0);
    std::printf("Engine 1: %d wins, %d draws, %d losses, score %.1f%%\n", t.wins, t.draws, t.losses,
                games ? 100.0 * (t.wins + 0.5 * t.draws) / games : 0.0);
    EloEstimate elo = eloEstimate(t.wins, t.draws, t.losses);
    if (elo.defined) std::printf("Elo difference: %+.1f +/- %.1f (95%%)\n", elo.difference, elo.margin);
    else std::printf("Elo difference: undefined (one side scored everything or nothing)\n");
    reportPairs(match.pairs);
    if (t.leastTimeLeftMs != INT64_MAX)
        std::printf("Least time left on a clock after a move: %lld ms\n", static_cast<long long>(t.leastTimeLeftMs));
    if (match.settings.game.ponder) std::printf("Ponder hits: %d, misses: %d\n", t.ponderHits, t.ponderMisses);
    // In the order of the Failure values; index 0 stands for no failure, so its name is empty and
    // the loop starts at 1.
    const char* kinds[FAILURE_KINDS] = {"", "Time losses", "Illegal or malformed moves", "Crashes", "Hangs"};
    for (int kind = 1; kind < FAILURE_KINDS; kind++)
        std::printf("%s: %d (engine 1: %d, engine 2: %d)\n", kinds[kind], t.failures[kind][0] + t.failures[kind][1],
                    t.failures[kind][0], t.failures[kind][1]);
    if (match.settings.sequentialTest) reportTest(match.test, games);
}

}  // namespace

// Returns 2 when the arguments, the openings or the PGN file cannot be used, and 0 once the match
// has run, whatever the score. The board tables and hash keys are set up first, before
// loadOpenings builds a position.
int main(int argc, char** argv) {
    initBoardTables();
    initZobrist();
    std::signal(SIGPIPE, SIG_IGN);  // a dead engine shows as a failed write, not a dead match

    Match match;
    if (!parseArguments(argc, argv, match.settings)) {
        usage();
        return 2;
    }
    match.openings = loadOpenings(match.settings.openingsPath, match.settings.game.chess960);
    if (match.openings.empty()) {
        std::fprintf(stderr, "no playable openings in %s\n", match.settings.openingsPath.c_str());
        return 2;
    }
    // Replaces an earlier file of that name. It is opened before any engine starts, so a path that
    // cannot be written ends the program at once.
    match.pgn = std::fopen(match.settings.pgnPath.c_str(), "w");
    if (!match.pgn) {
        std::fprintf(stderr, "cannot write %s\n", match.settings.pgnPath.c_str());
        return 2;
    }
    for (int i = 0; i < 2; i++) match.names[i] = engineName(match.settings.engines[i]);
    // Happens when an engine plays itself, say with other options; the suffixes keep the two apart
    // in the PGN and the report.
    if (match.names[0] == match.names[1]) {
        match.names[0] += " (1)";
        match.names[1] += " (2)";
    }
    for (int i = 0; i < 2; i++) match.settings.engines[i].name = match.names[i];
    // The test works from its own copy of the settings, so this must come before the first game is
    // recorded.
    match.test.settings = match.settings.sprt;

    uint64_t start = tickCount();
    std::vector<std::thread> workers;
    // Each thread holds a reference to match, which is valid because all are joined before main
    // returns. Workers beyond the number of games find none to claim and leave.
    for (int i = 0; i < match.settings.concurrency; i++) workers.emplace_back([&match] { match.work(); });
    // Must come before fclose and report, since a running worker may still write to the PGN file
    // and the tallies.
    for (std::thread& worker : workers) worker.join();
    std::fclose(match.pgn);
    report(match, tickCount() - start);
    return 0;
}
