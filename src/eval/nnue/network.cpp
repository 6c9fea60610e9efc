// The network in use and where it comes from: the built-in image or a file read through the
// platform's file mapping.
#include "eval/nnue/network.h"

#include "eval/nnue/net_kernels.h"
#include "platform/file_mapping.h"

alignas(64) NetWeights NET;

namespace {

bool NET_LOADED = false;

}  // namespace

NetReadStatus initNetwork() {
    NET_KERNELS = netKernelsOf(fastestNetPath());
    return loadDefaultNet();
}

bool netIsLoaded() { return NET_LOADED; }

NetReadStatus loadDefaultNet() {
    NetReadStatus status = readNet(DEFAULT_NET_IMAGE, DEFAULT_NET_IMAGE_BYTES, NET);
    NET_LOADED = NET_LOADED || status == NET_OK;
    return status;
}

bool loadNetFile(const char* path, const char** why) {
    MappedFile file{};
    unsigned long error = 0;
    if (mapWholeFile(path, &file, &error) != MAP_OK) {
        *why = "cannot be read";
        return false;
    }
    NetReadStatus status = readNet(file.view, static_cast<size_t>(file.size), NET);
    // Nets are loaded by the command thread alone, so one buffer holds the latest reason.
    static char headerReason[96];
    if (status == NET_WRONG_HEADER) describeNetHeader(file.view, static_cast<size_t>(file.size), headerReason, sizeof headerReason);
    bool unmapFailed = false, closeFailed = false;
    int unmapError = 0, closeError = 0;
    unmapWholeFile(&file, &unmapFailed, &unmapError, &closeFailed, &closeError);
    *why = status == NET_WRONG_HEADER ? headerReason : netReadStatusText(status);
    NET_LOADED = NET_LOADED || status == NET_OK;
    return status == NET_OK;
}
