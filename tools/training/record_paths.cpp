// Expanding folders of record files into the files themselves.
#include "training/record_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

bool expandRecordPaths(const std::vector<std::string>& paths, std::vector<std::string>& files, std::string& error) {
    namespace fs = std::filesystem;
    for (const std::string& path : paths) {
        std::error_code code;
        // A path that does not exist also counts as no folder and is passed on unchanged.
        if (!fs::is_directory(path, code)) {
            files.push_back(path);
            continue;
        }
        // Sorting a list per folder keeps the order of the given paths.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path, code))
            if (entry.is_regular_file(code) && entry.path().extension() == ".bin") names.push_back(entry.path().string());
        if (code) {
            error = "cannot list " + path + ": " + code.message();
            return false;
        }
        // Directory iteration has no specified order. This one compares characters, so 10.bin
        // precedes 2.bin.
        std::sort(names.begin(), names.end());
        // Files from earlier paths stay in the list if a later folder fails.
        files.insert(files.end(), names.begin(), names.end());
    }
    return true;
}
