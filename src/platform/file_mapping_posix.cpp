/*
 * Maps regular files read-only through mmap and backs the process-wide mutex with a pthread mutex.
 * One helper opens the file and returns its fstat record, from which the mapping takes its length;
 * that length is kept in the record because unmapping needs it again. The mutex starts with a null
 * handle, so it must be created before the first lock.
 */
#if !defined(_WIN32)
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_mapping.h"

SystemMutex TB_MUTEX = {nullptr};

// Opens a regular file for reading. Directories and devices are no table files (and a pipe must
// not block the open), as on Windows, where they do not open as files at all.
static int openRegularFile(const char* path, struct stat* info) {
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool fileIsReadable(const char* path) {
    struct stat info;
    int fd = openRegularFile(path, &info);
    if (fd < 0) return false;
    close(fd);
    return true;
}

MapStatus mapWholeFile(const char* path, MappedFile* out, unsigned long* error) {
    *out = MappedFile{nullptr, 0, 0};
    struct stat info;
    int fd = openRegularFile(path, &info);
    if (fd < 0) return MAP_NOT_FOUND;
    // mmap rejects a length of zero, so an empty file is told apart before the call.
    if (info.st_size <= 0) {
        close(fd);
        return MAP_EMPTY;
    }
    size_t length = static_cast<size_t>(info.st_size);
    void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        *error = static_cast<unsigned long>(errno);
        // errno is copied before this close, which could overwrite it.
        close(fd);
        return MAP_NO_VIEW;
    }
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    out->view = static_cast<const uint8_t*>(view);
    out->size = length;
    out->mapping = static_cast<intptr_t>(length);
    return MAP_OK;
}

void unmapWholeFile(MappedFile* file, bool* unmapFailed, int* unmapError, bool* closeFailed,
                    int* closeError) {
    *unmapFailed = false;
    *closeFailed = false;
    *unmapError = 0;
    *closeError = 0;
    // A cleared record has a null view, so a second call on it unmaps nothing.
    if (file->view && munmap(const_cast<uint8_t*>(file->view), static_cast<size_t>(file->mapping)) != 0) {
        *unmapFailed = true;
        *unmapError = errno;
    }
    *file = MappedFile{nullptr, 0, 0};
}

void createSystemMutex(SystemMutex* mutex) {
    // The test takes no lock itself, so the first call must finish before threads share the mutex.
    if (mutex->handle) return;
    pthread_mutex_t* m = new pthread_mutex_t;
    pthread_mutex_init(m, nullptr);
    mutex->handle = m;
}

// A default pthread mutex is not recursive: the thread that holds it must not lock it again.
void lockSystemMutex(SystemMutex* mutex) { pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex->handle)); }

void unlockSystemMutex(SystemMutex* mutex) {
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex->handle));
}
#endif
