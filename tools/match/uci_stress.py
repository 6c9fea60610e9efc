#!/usr/bin/env python3
"""Drives one engine through the go / ponderhit / stop / isready orders a GUI can send and checks
that every go gets exactly one well-formed bestmove, never before its ponderhit or stop, and that
isready is answered at once during a search. Meant for sanitizer builds (ThreadSanitizer) as well
as normal ones: prints one line a failure and a summary, exits 1 on any failure.

    uci_stress.py ENGINE [--threads 1,2,4] [--rounds N]
"""
import argparse
import queue
import re
import subprocess
import sys
import threading
import time

POSITIONS = [
    "position startpos",
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "position fen 8/5k2/8/3K4/8/8/5P2/8 w - - 0 1",
    "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",  # mate in one
]
BESTMOVE = re.compile(r"^bestmove (\S+)( ponder (\S+))?$")  # the ponder move is optional; no blank ends the line
MOVE = re.compile(r"^([a-h][1-8][a-h][1-8][nbrq]?|0000|\(none\))$")


class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def next_line(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return ""

    def wait_for(self, prefix, timeout):
        """Lines up to and including the first that starts with prefix; the last is None on timeout."""
        seen = []
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                seen.append(None)
                return seen
            line = self.next_line(left)
            if line is None:
                raise RuntimeError("engine ended")
            if line == "":
                continue
            seen.append(line)
            if line.startswith(prefix):
                return seen

    def quiet_for(self, seconds):
        """Lines that arrive within the given time (a bestmove among them is a fault)."""
        seen = []
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            line = self.next_line(left)
            if line is None:
                raise RuntimeError("engine ended")
            if line:
                seen.append(line)
        return seen


class Checker:
    def __init__(self, engine):
        self.engine = engine
        self.failures = 0
        self.cases = 0

    def fail(self, case, text):
        self.failures += 1
        print(f"FAIL {case}: {text}")

    def check_bestmove_line(self, case, line):
        match = BESTMOVE.match(line)
        if not match or not MOVE.match(match.group(1)) or (match.group(3) and not MOVE.match(match.group(3))):
            self.fail(case, f"malformed line {line!r}")

    def readyok(self, case, timeout=2.0):
        """Sends isready and waits for readyok; returns the bestmove lines seen on the way."""
        self.engine.send("isready")
        lines = self.engine.wait_for("readyok", timeout)
        if lines[-1] is None:
            self.fail(case, "isready not answered")
        return [line for line in lines if line and line.startswith("bestmove")]

    def run(self, name, position, steps):
        """steps: (command, pause in seconds) pairs after the position; one bestmove is expected."""
        self.cases += 1
        case = f"{name} [{position}]"
        self.engine.send(position)
        answers = []
        # A ponder search may not answer before its ponderhit or stop.
        held = steps[0][0].startswith("go ponder")
        for command, pause in steps:
            if command == "isready":
                seen = self.readyok(case)
            else:
                self.engine.send(command)
                seen = self.engine.quiet_for(pause) if pause else []
            held = held and command not in ("ponderhit", "stop")
            seen = [line for line in seen if line.startswith("bestmove")]
            if seen and held:
                self.fail(case, f"{seen[0]!r} before ponderhit or stop")
            answers += seen
        if not answers:
            lines = self.engine.wait_for("bestmove", 15.0)
            if lines[-1] is None:
                self.fail(case, "no bestmove within 15 s")
            else:
                answers.append(lines[-1])
        answers += self.readyok(case)
        answers += [line for line in self.engine.quiet_for(0.05) if line.startswith("bestmove")]
        for line in answers:
            self.check_bestmove_line(case, line)
        if len(answers) > 1:
            self.fail(case, f"{len(answers)} bestmove lines")


CLOCK = "wtime 2000 btime 2000 winc 20 binc 20"
SEQUENCES = [
    ("ponder, ponderhit", [(f"go ponder {CLOCK}", 0.3), ("ponderhit", 0)]),
    ("ponder, stop", [(f"go ponder {CLOCK}", 0.3), ("stop", 0)]),
    ("ponder, isready, stop", [(f"go ponder {CLOCK}", 0.2), ("isready", 0.1), ("stop", 0)]),
    ("ponder, isready, ponderhit", [(f"go ponder {CLOCK}", 0.2), ("isready", 0.1), ("ponderhit", 0)]),
    ("ponder, ponderhit, stop", [(f"go ponder {CLOCK}", 0.2), ("ponderhit", 0.01), ("stop", 0)]),
    ("ponder, stop at once", [(f"go ponder {CLOCK}", 0), ("stop", 0)]),
    ("ponder, ponderhit at once", [(f"go ponder {CLOCK}", 0), ("ponderhit", 0)]),
    ("ponder, ponderhit, isready", [(f"go ponder {CLOCK}", 0.1), ("ponderhit", 0), ("isready", 0)]),
    ("ponder movetime, stop", [("go ponder movetime 100", 0.4), ("stop", 0)]),
    # After a ponderhit a depth limit only ends the search when the running iteration completes,
    # which can take long once pondering has gone deep; stop ends it at once.
    ("ponder depth, stop", [("go ponder depth 6", 0.3), ("stop", 0)]),
    ("clock", [(f"go {CLOCK}", 0)]),
    ("clock, stop at once", [(f"go {CLOCK}", 0), ("stop", 0)]),
    ("infinite, isready, stop", [("go infinite", 0.2), ("isready", 0.1), ("stop", 0)]),
    ("movetime, isready", [("go movetime 150", 0), ("isready", 0)]),
    ("depth", [("go depth 5", 0)]),
    ("nodes", [("go nodes 20000", 0)]),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine")
    parser.add_argument("--threads", default="1,4")
    parser.add_argument("--rounds", type=int, default=1)
    args = parser.parse_args()
    engine = Engine(args.engine)
    checker = Checker(engine)
    engine.send("uci")
    if engine.wait_for("uciok", 10)[-1] is None:
        print("FAIL: no uciok")
        return 1
    try:
        for threads in args.threads.split(","):
            engine.send(f"setoption name Threads value {threads}")
            engine.send("setoption name Ponder value true")
            for _ in range(args.rounds):
                for position in POSITIONS:
                    engine.send("ucinewgame")
                    checker.readyok("ucinewgame")
                    for name, steps in SEQUENCES:
                        checker.run(f"threads {threads}: {name}", position, steps)
            # A stop with no search running prints nothing.
            engine.send("stop")
            if any(line.startswith("bestmove") for line in engine.quiet_for(0.2)):
                checker.fail(f"threads {threads}: stop while idle", "printed a bestmove")
        engine.send("quit")
        engine.process.wait(timeout=10)
    except RuntimeError as error:
        checker.fail("engine", str(error))
    print(f"{checker.cases} sequences, {checker.failures} failures")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
