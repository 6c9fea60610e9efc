# The three builds of the engine: each one's program and the compiler flags that make it. Read by
# the Makefile and by CMakeLists.txt alike, so both build the same programs; only lines of the form
# NAME := VALUE count.

# The optimisation of the release programs; nothing that changes arithmetic.
FLAGS_release := -O3

PROGRAM_generic := morvane
FLAGS_generic :=
PROGRAM_popcnt := morvane-popcnt
FLAGS_popcnt := -mpopcnt -DMORVANE_POPCNT
PROGRAM_pext := morvane-pext
# Every processor with BMI2 has AVX2, which the network's inner loops use; the other builds pick
# their AVX2 loops at run time.
FLAGS_pext := -mpopcnt -mbmi2 -mavx2 -DMORVANE_PEXT

# 64-bit Windows gives no 32-byte stack alignment to spilled AVX registers: unaligned moves are
# as fast on aligned data and never fault. The programs there are linked statically, so that they
# need no DLL beside them.
FLAGS_windows := -Wa,-muse-unaligned-vector-move
LINK_FLAGS_windows := -static
