// The paths the record-reading tools are given: a folder stands for the record files in it.
#pragma once

#include <string>
#include <vector>

// Appends to `files` each path that is not a folder, and for each folder its `.bin` files in name
// order (the generator writes one a worker there); false, with `error` set, when a folder cannot
// be listed.
bool expandRecordPaths(const std::vector<std::string>& paths, std::vector<std::string>& files, std::string& error);
