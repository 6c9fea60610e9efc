// The import command: the games of PGN files into one record file of a folder, with a summary of
// what was kept and what was skipped.
#pragma once

#include <string>
#include <vector>

// The record file an import appends to.
std::string importFilePath(const std::string& outFolder);

// Reads every game of the files ("-" is standard input) and appends their records, game by game,
// to the folder's import file, making the folder and the file with the first record; prints the
// summary. A folder or a compressed file is named for what it is and read no further. Returns the
// exit status: 1 when a file cannot be read to its end or the records cannot be written.
int importPgnFiles(const std::vector<std::string>& paths, const std::string& outFolder);
