#!/usr/bin/env python3
# Builds the engine through the Makefile alone, in a clean copy of the repository's files, as a
# testing framework's machine does, and checks the build and the program it makes: make prints no
# warning, the program carries its C++ runtime, it answers uci, and each bench counts the same
# nodes as the CMake build's program for the same processor.
#
# usage: make_build.py CMAKE_BUILD_DIR [JOBS]
# Run from the repository. Exits non-zero, saying why, on any difference.
import os
import shutil
import subprocess
import sys
import tempfile
import time

from bench_reader import bench_figures

EXE = "morvane-make"
# The bench as a testing framework runs it (the net), and the hand-written evaluation's.
BENCHES = [["bench"], ["bench", "13", "1", "16", "hce"]]
PROGRAM_OF_NAME = {"Morvane 11.75 (PEXT)": "morvane-pext", "Morvane 11.75 (POPCNT)": "morvane-popcnt",
                   "Morvane 11.75": "morvane"}


def copy_repository_files(target):
    """The tracked and the new, not ignored, files as they stand in the work tree."""
    listing = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             check=True, capture_output=True).stdout.decode()
    for name in filter(None, listing.split("\0")):
        if os.path.isfile(name):
            os.makedirs(os.path.join(target, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(name, os.path.join(target, name))


def engine_name(program):
    reply = subprocess.run([program], input=b"uci\nquit\n", capture_output=True, timeout=60).stdout.decode()
    lines = reply.splitlines()
    if "uciok" not in lines:
        sys.exit(f"{program}: no uciok in its reply to uci: {reply[-300:]!r}")
    return next((line[len("id name "):] for line in lines if line.startswith("id name ")), "")


def bench(program, arguments):
    result = subprocess.run([program] + arguments, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    nodes, nps = bench_figures(result.stdout.decode("latin-1"))
    if result.returncode != 0 or nodes is None or nps is None:
        sys.exit(f"{program} {' '.join(arguments)}: status {result.returncode}, nodes {nodes}, nps {nps}")
    return nodes, nps


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_build.py CMAKE_BUILD_DIR [JOBS]")
    cmake_dir = os.path.abspath(sys.argv[1])
    jobs = sys.argv[2] if len(sys.argv) == 3 else str(os.cpu_count())
    with tempfile.TemporaryDirectory(prefix="morvane-make.") as copy:
        copy_repository_files(copy)
        started = time.monotonic()
        built = subprocess.run(["make", "-C", copy, f"-j{jobs}", f"EXE={EXE}"], capture_output=True)
        if built.returncode != 0:
            sys.exit(f"make failed:\n{built.stderr.decode()[-3000:]}")
        print(f"make -j{jobs} EXE={EXE}: {time.monotonic() - started:.1f} s")
        warnings = [line for line in (built.stdout + built.stderr).decode(errors="replace").splitlines()
                    if "warning:" in line]
        if warnings:
            sys.exit("make printed warnings:\n" + "\n".join(warnings))
        program = os.path.join(copy, EXE)
        libraries = subprocess.run(["ldd", program], capture_output=True).stdout.decode()
        runtime = [line.strip() for line in libraries.splitlines() if "libstdc++" in line or "libgcc_s" in line]
        if runtime:
            sys.exit(f"{program} needs the system's C++ runtime: {runtime}")
        name = engine_name(program)
        if name not in PROGRAM_OF_NAME:
            sys.exit(f"{program}: unknown name {name!r}")
        counterpart = os.path.join(cmake_dir, PROGRAM_OF_NAME[name])
        print(f"{EXE} is {name}; compared with {counterpart}")
        for arguments in BENCHES:
            made, cmade = bench(program, arguments), bench(counterpart, arguments)
            print(f"  {' '.join(arguments)}: {made[0]} nodes {made[1]} nps, CMake build {cmade[0]} nodes {cmade[1]} nps")
            if made[0] != cmade[0]:
                sys.exit(f"{' '.join(arguments)}: {made[0]} nodes from make, {cmade[0]} from CMake")


if __name__ == "__main__":
    main()
