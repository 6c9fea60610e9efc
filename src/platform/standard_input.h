// Standard input as the command loop reads it.
#pragma once

// Makes standard input deliver every byte as it arrives: on Windows text mode would end the input
// at a byte 0x1A and rewrite line ends; POSIX reads bytes as they are. Called once at start-up,
// before anything is read.
void prepareStandardInput();
