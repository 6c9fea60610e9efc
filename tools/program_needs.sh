# Which engine programs this processor runs, for the scripts that bench them (sourced).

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
