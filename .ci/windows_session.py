#!/usr/bin/env python3
# Runs each cross-built Windows program under wine through its standard input and output: a UCI
# session with four threads, then one-thread benches (with the net and with the hand-written
# evaluation) whose node counts must equal the Linux build's.
#
# usage: windows_session.py WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# Run from the repository; WINEPREFIX and WINEDEBUG come from the environment. Exits non-zero,
# saying why, when a program does not start, does not answer in time or answers wrongly.
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

from bench_reader import bench_figures

PROGRAMS = [("morvane", []), ("morvane-popcnt", ["popcnt"]), ("morvane-pext", ["popcnt", "bmi2"])]
DATA_DIR = os.path.abspath("tests/data")
FIRST_START_S = 60  # a fresh prefix is set up by the first start
REPLY_S = 10
SEARCH_S = 60
MOVE_PATTERN = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")
# One thread each: with the evaluation the engine plays with (the net), and with the hand-written one.
BENCHES = [["bench", "8"], ["bench", "8", "1", "16", "hce"]]


class Failure(Exception):
    pass


def processor_flags():
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def windows_path(path):
    """The path as a Windows program under wine sees it: the Unix root is drive Z:."""
    return "Z:" + path


class Engine:
    """A program under wine with its input and output on pipes; output lines arrive on a queue."""

    def __init__(self, exe):
        self.exe = exe
        self.process = subprocess.Popen(["wine", exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.errors = []
        threading.Thread(target=self._read, args=(self.process.stdout, self.lines.put), daemon=True).start()
        threading.Thread(target=self._read, args=(self.process.stderr, self.errors.append), daemon=True).start()

    @staticmethod
    def _read(stream, sink):
        for raw in stream:
            sink(raw.decode("latin-1").rstrip("\r\n"))
        sink(None)

    def send(self, text):
        try:
            self.process.stdin.write(text.encode("latin-1") if isinstance(text, str) else text)
            self.process.stdin.flush()
        except OSError as error:
            raise Failure(f"cannot write to the program: {error}")

    def line(self, seconds):
        """The next output line; None at the end of the output; Failure after the timeout."""
        try:
            return self.lines.get(timeout=seconds)
        except queue.Empty:
            raise Failure(f"no output within {seconds} s")

    def until(self, prefix, seconds):
        """Every line up to and including the first that begins with `prefix`."""
        deadline = time.monotonic() + seconds
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"no line beginning '{prefix}' within {seconds} s; last lines: {seen[-5:]}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure(f"the program ended before a line beginning '{prefix}'; last lines: {seen[-5:]}; "
                              f"error stream: {[e for e in self.errors if e][-5:]}")
            seen.append(line)
            if line.startswith(prefix):
                return seen

    def silent(self, seconds):
        """Fails when a bestmove line arrives within `seconds`."""
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return
            if line is None or line.startswith("bestmove"):
                raise Failure(f"'{line}' while the search should still run")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def best_move(lines):
    words = lines[-1].split()
    if len(words) < 2 or not MOVE_PATTERN.match(words[1]):
        raise Failure(f"not a move: '{lines[-1]}'")
    return words[1]


def expect_reply(engine, command, reply, seconds=REPLY_S):
    engine.send(command + "\n")
    lines = engine.until(reply, seconds)
    if lines[-1] != reply:
        raise Failure(f"'{command}' answered '{lines[-1]}', not '{reply}'")
    return lines


def check_uci(engine):
    engine.send("uci\n")
    try:
        lines = engine.until("uciok", FIRST_START_S)
    except Failure as failure:
        raise Failure(f"wine could not start {engine.exe}, or it did not answer 'uci': {failure}")
    if not lines[0].startswith("id name Morvane"):
        raise Failure(f"the reply to 'uci' begins '{lines[0]}'")
    for line in lines[:-1]:
        if not line.startswith(("id name ", "id author ", "option name ", "info string ")):
            raise Failure(f"not a line of a reply to 'uci': '{line}'")
    print(f"  uci: {len(lines)} lines, {lines[0]}")


def check_searches(engine):
    expect_reply(engine, "setoption name Threads value 4", "info string set Threads to 4")
    expect_reply(engine, "isready", "readyok")

    engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6\ngo depth 8\n")
    lines = engine.until("bestmove", SEARCH_S)
    if not any(line.startswith("info depth 8 ") for line in lines):
        raise Failure("'go depth 8' printed no info line of depth 8")
    print(f"  go depth 8: {lines[-1]}")

    start = time.monotonic()
    engine.send("go movetime 300\n")
    lines = engine.until("bestmove", SEARCH_S)
    elapsed = (time.monotonic() - start) * 1000
    best_move(lines)
    if elapsed > 3000:
        raise Failure(f"'go movetime 300' answered after {elapsed:.0f} ms")
    print(f"  go movetime 300: {lines[-1]} after {elapsed:.0f} ms")

    engine.send("go infinite\n")
    engine.silent(1.0)
    start = time.monotonic()
    engine.send("stop\n")
    lines = engine.until("bestmove", REPLY_S)
    best_move(lines)
    print(f"  go infinite, stop: {lines[-1]} {(time.monotonic() - start) * 1000:.0f} ms after stop")


def chess960_perft_case():
    """The first Chess960 position of the perft fixture with a depth-4 count."""
    with open(os.path.join(DATA_DIR, "perft.epd")) as fixture:
        for line in fixture:
            fen, _, counts = line.partition(";")
            castling = fen.split()[2] if len(fen.split()) > 2 else "-"
            found = re.search(r"(?:^|;)D4 (\d+)", counts)
            if found and any(c not in "KQkq-" for c in castling):
                return fen.strip(), found.group(1)
    raise Failure("no Chess960 position with a depth-4 count in tests/data/perft.epd")


def check_perft(engine):
    fen, count = chess960_perft_case()
    expect_reply(engine, "setoption name UCI_Chess960 value true", "info string set UCI_Chess960 to true")
    engine.send(f"position fen {fen}\nperft 4\n")
    answer = engine.line(SEARCH_S)
    if answer != count:
        raise Failure(f"perft 4 of {fen} gave '{answer}', not {count}")
    expect_reply(engine, "setoption name UCI_Chess960 value false", "info string set UCI_Chess960 to false")
    print(f"  perft 4 (Chess960): {answer}")


def tablebase_rows(count):
    rows = []
    with open(os.path.join(DATA_DIR, "syzygy.tsv")) as fixture:
        for line in fixture:
            fields = line.rstrip("\n").split("\t")
            if line.startswith("#") or len(fields) < 5:
                continue
            rows.append((fields[0], fields[3].split(), fields[4]))
            if len(rows) == count:
                break
    return rows


def check_tablebases(engine):
    path = windows_path(os.path.join(DATA_DIR, "syzygy"))
    engine.send(f"setoption name SyzygyPath value {path}\n")
    lines = engine.until("info string set SyzygyPath", REPLY_S)
    if lines != ["info string found 35 tablebases", f"info string set SyzygyPath to {path}"]:
        raise Failure(f"SyzygyPath answered {lines}")
    rows = tablebase_rows(3)
    for fen, moves, score in rows:
        # In a game (a clock, one line) the tables answer at the root; analysis would search.
        engine.send(f"position fen {fen}\ngo wtime 100000 btime 100000\n")
        lines = engine.until("bestmove", SEARCH_S)
        move = best_move(lines)
        expected = (f"info depth 127 seldepth 127 multipv 1 score cp {score} time 0 nodes 0 tbhits 1 nps 0 "
                    f"hashfull 0 pv {move}")
        if move not in moves or lines[:-1] != [expected]:
            raise Failure(f"{fen}: the root tablebase step answered {lines}; moves allowed: {moves}")
    print(f"  SyzygyPath: 35 tablebases; {len(rows)} root answers as in syzygy.tsv")


def check_stray_end_of_file_byte(engine):
    # Byte 0x1A ends the input of a program that reads its standard input in text mode.
    engine.send(b"isready\n\x1a\nisready\n")
    engine.until("readyok", REPLY_S)
    try:
        engine.until("readyok", REPLY_S)
    except Failure as failure:
        raise Failure(f"after byte 0x1A: {failure}")
    print("  isready, byte 0x1A, isready: both answered")


def check_quit(engine):
    engine.send("quit\n")
    try:
        status = engine.process.wait(timeout=REPLY_S)
    except subprocess.TimeoutExpired:
        raise Failure(f"still running {REPLY_S} s after 'quit'")
    if status != 0:
        raise Failure(f"exit status {status} after 'quit'")


def bench_nodes(command):
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(command)}: no end within 300 s")
    nodes, _ = bench_figures(result.stdout.decode("latin-1"))
    if result.returncode != 0 or nodes is None:
        raise Failure(f"{' '.join(command)}: status {result.returncode}, no node count; "
                      f"error stream: {result.stderr.decode('latin-1')[-300:]}")
    return nodes


def run_session(exe):
    engine = Engine(exe)
    try:
        check_uci(engine)
        check_searches(engine)
        check_perft(engine)
        check_tablebases(engine)
        check_stray_end_of_file_byte(engine)
        check_quit(engine)
    finally:
        engine.close()


def check_bench(exe, linux_program):
    for arguments in BENCHES:
        windows = bench_nodes(["wine", exe] + arguments)
        linux = bench_nodes([linux_program] + arguments)
        if windows != linux:
            raise Failure(f"{' '.join(arguments)}: {windows} nodes under wine, {linux} in the Linux build")
        print(f"  {' '.join(arguments)}: {windows} nodes, as the Linux build")


def run_program(windows_dir, linux_dir, program):
    """The failures of the session and of the bench, each run whatever the other gave."""
    exe = os.path.join(windows_dir, program + ".exe")
    if not os.path.isfile(exe):
        return [f"missing {exe}"]
    failures = []
    started = time.monotonic()
    for step in (lambda: run_session(exe), lambda: check_bench(exe, os.path.join(linux_dir, program))):
        try:
            step()
        except Failure as failure:
            failures.append(str(failure))
    print(f"  {time.monotonic() - started:.1f} s")
    return failures


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: windows_session.py WINDOWS_BUILD_DIR LINUX_BUILD_DIR")
    windows_dir, linux_dir = sys.argv[1], sys.argv[2]
    if shutil.which("wine") is None:
        sys.exit("wine is not installed: the Windows programs cannot run")
    flags = processor_flags()
    failed = False
    for program, needs in PROGRAMS:
        missing = [flag for flag in needs if flag not in flags]
        if missing:
            print(f"{program}.exe: skipped, this processor lacks {' '.join(missing)}")
            continue
        print(f"{program}.exe under wine:")
        for failure in run_program(windows_dir, linux_dir, program):
            print(f"FAILED {program}.exe: {failure}")
            failed = True
        sys.stdout.flush()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
