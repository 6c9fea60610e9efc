/*
 * Maps whole files read-only through a file mapping object and a view of it, and backs the
 * process-wide mutex with a kernel mutex. Paths pass through a separator conversion before the
 * file is opened. A mapped record keeps the view and the mapping handle, and both have to be
 * released. The mutex handle starts null, so it must be created before the first lock.
 */
#if defined(_WIN32)
#include <windows.h>

#include "platform/file_mapping.h"

SystemMutex TB_MUTEX = {nullptr};

// The engine writes forward slashes in table paths; the file API is given backslashes.
static void toNativePath(const char* path, char* out, size_t capacity) {
    size_t i = 0;
    // Stops one short of the capacity, which leaves room for the terminator.
    for (; path[i] && i + 1 < capacity; i++) out[i] = path[i] == '/' ? '\\' : path[i];
    out[i] = 0;
}

static HANDLE openForReading(const char* path) {
    char native[MAX_PATH + 1];
    toNativePath(path, native, sizeof native);
    return CreateFileA(native, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool fileIsReadable(const char* path) {
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

MapStatus mapWholeFile(const char* path, MappedFile* out, unsigned long* error) {
    *out = MappedFile{nullptr, 0, 0};
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE) return MAP_NOT_FOUND;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // Joins the two halves of the size: high 1 and low 5 give 4294967301 bytes.
    uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
    if (size == 0) {
        CloseHandle(file);
        return MAP_EMPTY;
    }
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, high, low, nullptr);
    // Failure is a null handle here, unlike CreateFileA, which returns INVALID_HANDLE_VALUE.
    if (!mapping) {
        *error = GetLastError();
        CloseHandle(file);
        return MAP_NO_MAPPING;
    }
    // Offset 0 with a length of 0 maps from the start to the end of the mapping object.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        *error = GetLastError();
        CloseHandle(mapping);
        CloseHandle(file);
        return MAP_NO_VIEW;
    }
    // The mapping object keeps the file's data reachable, so the file handle is no longer needed.
    CloseHandle(file);
    out->view = static_cast<const uint8_t*>(view);
    out->size = size;
    out->mapping = reinterpret_cast<intptr_t>(mapping);
    return MAP_OK;
}

void unmapWholeFile(MappedFile* file, bool* unmapFailed, int* unmapError, bool* closeFailed,
                    int* closeError) {
    *unmapFailed = false;
    *closeFailed = false;
    *unmapError = 0;
    *closeError = 0;
    if (file->view && !UnmapViewOfFile(file->view)) {
        *unmapFailed = true;
        *unmapError = static_cast<int>(GetLastError());
    }
    // Tested apart from the view, so that a failed unmap does not leak the handle.
    if (file->mapping && !CloseHandle(reinterpret_cast<HANDLE>(file->mapping))) {
        *closeFailed = true;
        *closeError = static_cast<int>(GetLastError());
    }
    *file = MappedFile{nullptr, 0, 0};
}

void createSystemMutex(SystemMutex* mutex) {
    if (mutex->handle) return;
    // The mutex is unnamed, hence private to the process, and starts unowned.
    mutex->handle = CreateMutexA(nullptr, FALSE, nullptr);
}

// A Windows mutex is recursive: its owner may lock it again, but must unlock it as many times.
void lockSystemMutex(SystemMutex* mutex) { WaitForSingleObject(static_cast<HANDLE>(mutex->handle), INFINITE); }

void unlockSystemMutex(SystemMutex* mutex) { ReleaseMutex(static_cast<HANDLE>(mutex->handle)); }
#endif
