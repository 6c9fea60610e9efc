// The built-in net: the bytes of the net file named at build time (MORVANE_NET_FILE), assembled
// into the program as they stand. Built without link-time optimisation, whose symbol tables do
// not see what an assembler block defines.
#ifndef MORVANE_NET_FILE
#error "MORVANE_NET_FILE must name the net file to build in"
#endif

#if defined(_WIN32)
#define NET_SECTION ".section .rdata,\"dr\"\n"
#define NET_SYMBOL_TYPES ""
#else
#define NET_SECTION ".section .rodata\n"
#define NET_SYMBOL_TYPES ".type DEFAULT_NET_IMAGE, @object\n.type DEFAULT_NET_IMAGE_BYTES, @object\n"
#endif

// The names are those of eval/nnue/network.h: variables at namespace scope keep their plain names.
asm(NET_SECTION NET_SYMBOL_TYPES
    ".globl DEFAULT_NET_IMAGE\n"
    ".globl DEFAULT_NET_IMAGE_BYTES\n"
    ".balign 64\n"
    "DEFAULT_NET_IMAGE:\n"
    ".incbin \"" MORVANE_NET_FILE "\"\n"
    "DEFAULT_NET_IMAGE_END:\n"
    ".balign 8\n"
    "DEFAULT_NET_IMAGE_BYTES:\n"
    ".quad DEFAULT_NET_IMAGE_END - DEFAULT_NET_IMAGE\n"
    ".text\n");
