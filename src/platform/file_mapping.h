// Read-only mapping of whole files, and the process-wide mutex of lazy table loading.
#pragma once

#include <cstdint>

enum MapStatus {
    MAP_OK = 0,         // view and size are valid
    MAP_NOT_FOUND = 1,  // no such file, or it cannot be opened for reading
    MAP_EMPTY = 2,      // the file exists but holds nothing to map
    MAP_NO_MAPPING = 3, // the mapping object could not be created (error holds the system code)
    MAP_NO_VIEW = 4,    // the view could not be mapped (error holds the system code)
};

struct MappedFile {
    const uint8_t* view;  // null unless mapped
    uint64_t size;        // bytes in the view
    intptr_t mapping;     // the system's mapping handle (the view length on POSIX)
};

// Opens the file for reading and closes it at once: whether a table file exists.
bool fileIsReadable(const char* path);

// Maps the whole file read-only. The file handle itself is closed before returning; *error receives
// the operating system's code for MAP_NO_MAPPING and MAP_NO_VIEW.
MapStatus mapWholeFile(const char* path, MappedFile* out, unsigned long* error);

// Releases the view and the mapping handle of a mapped file. Each step reports a failure through
// its flag and code; the release goes on either way, and the record is cleared.
void unmapWholeFile(MappedFile* file, bool* unmapFailed, int* unmapError, bool* closeFailed,
                    int* closeError);

// A process-wide mutex that waits without bound; created once, never destroyed.
struct SystemMutex {
    void* handle;
};

void createSystemMutex(SystemMutex* mutex);
void lockSystemMutex(SystemMutex* mutex);
void unlockSystemMutex(SystemMutex* mutex);

// Serialises the lazy loading of tablebase files.
extern SystemMutex TB_MUTEX;
