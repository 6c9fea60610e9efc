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

# The Linux programs carry their C++ runtime, so that they run on a system whose C++ library is
# older than the compiler's, or missing: only the C library is taken from the system.
LINK_FLAGS_linux := -static-libstdc++ -static-libgcc

# GCC 12's AVX-512 header gives its unmasked intrinsics a self-initialised pass-through value,
# which -Wall reports wherever they are inlined (GCC 13 silences it in the header). The network's
# AVX-512 loops, reached only through their table of pointers, are compiled apart from the
# link-time optimisation with that one warning off, so that it is reported nowhere.
FLAGS_avx512_kernels := -fno-lto -Wno-uninitialized
