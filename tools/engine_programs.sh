# The three engine programs, which of them this processor runs, and their bench node count, for
# the scripts that build and bench them (sourced).

programs=(morvane morvane-popcnt morvane-pext)

# The processor instructions each program needs, as /proc/cpuinfo names them.
needs() {
    case "$1" in
        morvane-popcnt) echo popcnt ;;
        morvane-pext) echo "popcnt bmi2" ;;
        *) echo "" ;;
    esac
}

processor_flags=" $(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null | cut -d: -f2) "
lacking() {  # the instructions of the program this processor lacks
    local flag missing=""
    for flag in $(needs "$1"); do
        [[ "$processor_flags" == *" $flag "* ]] || missing+="$flag "
    done
    echo "${missing% }"
}

bench_nodes() {  # command...: the node count of its bench
    timeout 600 "$@" bench </dev/null 2>/dev/null | tr -d '\r' | awk '/^Nodes *:/ { print $3 }' | tail -1
}
