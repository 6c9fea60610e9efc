// Mapping record files and folders of them, and finding a record by its number.
#include "train/record_files.h"

#include <algorithm>

#include "training/record_paths.h"

namespace {

// Appends to `out`, so the order of the calls fixes the numbering of the records.
bool mapRecordFile(const std::string& path, RecordCollection& out, std::string& error) {
    MappedFile file;
    unsigned long code = 0;
    MapStatus status = mapWholeFile(path.c_str(), &file, &code);
    if (status == MAP_EMPTY) return true;
    if (status != MAP_OK) {
        error = "cannot map " + path + (status == MAP_NOT_FOUND ? " (not a readable file)" : " (system error " + std::to_string(code) + ")");
        return false;
    }
    // Kept even when the file is shorter than one record and adds no span, so that
    // closeRecordFiles still unmaps it.
    out.files.push_back(file);
    uint64_t whole = file.size / sizeof(TrainingRecord);
    addRecordSpan(out, reinterpret_cast<const TrainingRecord*>(file.view), whole);
    return true;
}

}  // namespace

// Empty spans are dropped, so each firstIndex is greater than the one before, as the search in
// recordAt needs.
void addRecordSpan(RecordCollection& collection, const TrainingRecord* records, uint64_t count) {
    if (count == 0) return;
    collection.spans.push_back({records, count, collection.total});
    collection.total += count;
}

bool openRecordFiles(const std::vector<std::string>& paths, RecordCollection& out, std::string& error) {
    std::vector<std::string> files;
    if (!expandRecordPaths(paths, files, error)) return false;
    for (const std::string& file : files)
        if (!mapRecordFile(file, out, error)) return false;
    return true;
}

void closeRecordFiles(RecordCollection& collection) {
    for (MappedFile& file : collection.files) {
        bool unmapFailed, closeFailed;
        int unmapError, closeError;
        unmapWholeFile(&file, &unmapFailed, &unmapError, &closeFailed, &closeError);
    }
    // The spans point into the views just unmapped, so they go too. Records added by addRecordSpan
    // alone stay with their owner.
    collection = RecordCollection{};
}

const TrainingRecord& recordAt(const RecordCollection& collection, uint64_t index) {
    // Finds the first span that starts beyond the index and steps back one. With spans starting at
    // 0, 100 and 250, index 100 finds 250 and steps back to 100, giving that span's record 0.
    auto span = std::upper_bound(collection.spans.begin(), collection.spans.end(), index,
                                 [](uint64_t i, const RecordSpan& s) { return i < s.firstIndex; }) - 1;
    return span->records[index - span->firstIndex];
}
