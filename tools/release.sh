#!/usr/bin/env bash
# The release: the three Linux and the three Windows programs in one folder, with their SHA-256
# checksums, the node counts of their benches (the Windows ones under wine) and a short text
# saying which program to pick.
#
# usage: tools/release.sh [OUT]        OUT: the folder, release/ in the repository by default
#
# MORVANE_LINUX_BUILD=DIR and MORVANE_WINDOWS_BUILD=DIR name CMake release folders whose programs
# are built already (CI's), taken as they are; otherwise the programs alone are built in
# build-release/linux (profiled, by tools/profile_build.sh) and build-release/windows. JOBS:
# parallel build jobs (the processor count unless given). Needs cmake, g++, the mingw-w64 cross
# compiler (g++-mingw-w64-x86-64-posix) and wine (the packages wine and wine64). Fails, saying why,
# when a program is missing, needs a library a fresh system lacks, or benches to other nodes than
# the rest.
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-release}"
jobs="${JOBS:-$(nproc)}"

fail() {
    echo "release: $*" >&2
    exit 1
}

source tools/engine_programs.sh

# A build folder's programs, built here when none is given: the Linux ones profiled (their benches
# train them on this machine), the Windows ones as they are.
programs_folder() {  # given folder, folder to build in, "profiled" or "plain", cmake arguments...
    local given="$1" own="$2" how="$3"
    shift 3
    if [ -n "$given" ]; then
        grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$given/CMakeCache.txt" 2>/dev/null ||
            fail "$given is not a CMake release build folder"
        grep -q '^MORVANE_SANITIZE:BOOL=ON$' "$given/CMakeCache.txt" && fail "$given is a sanitizer build"
        echo "$given"
        return
    fi
    if [ "$how" = profiled ]; then
        JOBS="$jobs" tools/profile_build.sh "$own" "${programs[@]}" >&2
    else
        cmake -S . -B "$own" -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_TOOLS=OFF "$@" >&2
        cmake --build "$own" -j"$jobs" --target "${programs[@]}" >&2
    fi
    echo "$own"
}

command -v wine >/dev/null || fail "wine is not installed: the Windows programs cannot be benched"
if [ -z "${MORVANE_WINDOWS_BUILD:-}" ]; then
    command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
        fail "the mingw-w64 cross compiler is not installed (apt-get install g++-mingw-w64-x86-64-posix)"
fi
linux_dir="$(programs_folder "${MORVANE_LINUX_BUILD:-}" build-release/linux profiled)"
windows_dir="$(programs_folder "${MORVANE_WINDOWS_BUILD:-}" build-release/windows plain \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)"

mkdir -p "$out"
for program in "${programs[@]}"; do
    test -s "$linux_dir/$program" || fail "missing $linux_dir/$program"
    test -s "$windows_dir/$program.exe" || fail "missing $windows_dir/$program.exe"
    cp "$linux_dir/$program" "$windows_dir/$program.exe" "$out/"
done

# Linux: only the C library, the maths library and the loader come from the system.
oldest_glibc=""
for program in "${programs[@]}"; do
    if ldd "$out/$program" | grep -E 'libstdc\+\+|libgcc_s'; then
        fail "$program needs the system's C++ runtime"
    fi
    glibc="$(objdump -T "$out/$program" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -Vu | tail -1)"
    oldest_glibc="$(printf '%s\n%s\n' "$oldest_glibc" "$glibc" | sort -V | tail -1)"
done
# Windows: linked statically, so only the system's own libraries.
for program in "${programs[@]}"; do
    if x86_64-w64-mingw32-objdump -p "$out/$program.exe" | grep -i 'DLL Name' |
        grep -viE 'kernel32|msvcrt|ucrtbase|api-ms-win|advapi32|user32'; then
        fail "$program.exe needs a DLL that a fresh Windows does not have"
    fi
done

# A fresh wine prefix unless one is given, removed afterwards with its wine server.
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/morvane-release-wine.XXXXXX")"
    trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
fi
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

: >"$out/bench.txt"
nodes_seen=""
for program in "${programs[@]}"; do
    for file in "$program" "$program.exe"; do
        missing="$(lacking "$program")"
        if [ -n "$missing" ]; then
            echo "$file: not run, this processor lacks $missing" >>"$out/bench.txt"
            continue
        fi
        if [ "$file" = "$program" ]; then
            nodes="$(bench_nodes "$out/$file")" || nodes=""
            where=""
        else
            nodes="$(bench_nodes wine "$out/$file")" || nodes=""
            where=" (under wine)"
        fi
        [ -n "$nodes" ] || fail "$file failed its bench or printed no node count"
        [ -z "$nodes_seen" ] || [ "$nodes" = "$nodes_seen" ] ||
            fail "$file benches $nodes nodes, the programs before it $nodes_seen"
        nodes_seen="$nodes"
        echo "$file: bench $nodes nodes$where" | tee -a "$out/bench.txt"
    done
done
[ -n "$nodes_seen" ] || fail "no program could be benched on this processor"

name="$(printf 'uci\nquit\n' | "$out/morvane" | sed -n 's/^id name //p')"
revision="$(git describe --always --dirty 2>/dev/null || echo unknown)"
cat >"$out/README.txt" <<EOF
$name, built from revision $revision

Which program to pick: the fastest your processor runs.

  morvane-pext     Intel Core and Xeon since Haswell (2013), AMD since Zen 3 (most Ryzen 5000,
                   EPYC 7003 and later)
  morvane-popcnt   AMD with BMI2 before Zen 3 (Excavator, Ryzen 1000 to 3000, EPYC 7001 and
                   7002), and other processors with POPCNT but no BMI2
  morvane          any other 64-bit x86 processor: it runs everywhere

The files ending in .exe are for 64-bit Windows and need no DLL. The others are for 64-bit
Linux: they carry their C++ runtime and need the GNU C library $oldest_glibc or later (ldd --version
tells the system's); on an older system, build the engine there from its source.
A program built for instructions the processor lacks does not start; morvane-pext on an AMD
processor before Zen 3 runs but is slower than morvane-popcnt, and says so in its reply to uci.

Add the program to a chess GUI as a UCI engine; it needs no file beside it. All six compute the
same moves: bench.txt has their bench node counts. SHA256SUMS holds the checksums of the six
(check them with: sha256sum -c SHA256SUMS).
EOF
(cd "$out" && sha256sum "${programs[@]}" "${programs[@]/%/.exe}" >SHA256SUMS)
echo "release: $out: the six programs, SHA256SUMS, bench.txt and README.txt (GNU C library $oldest_glibc or later)"
