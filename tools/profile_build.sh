#!/usr/bin/env bash
# Builds programs with profile-guided optimisation: the three engine programs are built
# instrumented, each one this processor can run benches once, and the targets are then compiled
# again from the counts. The programs compute exactly what the plain build's do, only faster; the
# script fails when a profiled program's bench counts other nodes than its instrumented one. Tools
# that link the engine's pext libraries (morvane-datagen) gain with the pext program's counts.
#
# usage: tools/profile_build.sh DIR [TARGET...]
#
# DIR: the build folder, configured here (its earlier counts are dropped first). TARGET: what the
# second pass builds, the three engine programs unless given. JOBS: parallel build jobs (the
# processor count unless given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

[ $# -ge 1 ] || { echo "usage: tools/profile_build.sh DIR [TARGET...]" >&2; exit 2; }
dir="$1"
shift
jobs="${JOBS:-$(nproc)}"
source "$root/tools/engine_programs.sh"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${programs[@]}")

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_PROFILE=generate
find "$dir" -name '*.gcda' -delete
cmake --build "$dir" -j"$jobs" --target "${programs[@]}"
declare -A instrumented
for program in "${programs[@]}"; do
    if [ -z "$(lacking "$program")" ]; then
        instrumented[$program]="$(bench_nodes "$dir/$program")"
        echo "profile_build: $program benched ${instrumented[$program]} nodes, instrumented"
    else
        echo "profile_build: $program does not run on this processor; its code keeps the usual optimisation"
    fi
done

cmake -S "$root" -B "$dir" -DMORVANE_PROFILE=use
cmake --build "$dir" -j"$jobs" --target "${targets[@]}"
# The profiled programs must count what the instrumented ones counted.
for program in "${!instrumented[@]}"; do
    [[ " ${targets[*]} " == *" $program "* ]] || continue
    nodes="$(bench_nodes "$dir/$program")"
    if [ -z "$nodes" ] || [ "$nodes" != "${instrumented[$program]}" ]; then
        echo "profile_build: $program benched ${nodes:-no} nodes, instrumented ${instrumented[$program]}" >&2
        exit 1
    fi
    echo "profile_build: $program benched $nodes nodes, profiled"
done
