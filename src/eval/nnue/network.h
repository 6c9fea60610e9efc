// The network in use: its weights (the built-in net unless a file replaced it) and its loading.
#pragma once

#include <cstddef>

#include "eval/nnue/net_format.h"

// Read by every search thread; replaced only between searches.
extern NetWeights NET;

// The net built into the program, as its file image.
extern const unsigned char DEFAULT_NET_IMAGE[];
extern const size_t DEFAULT_NET_IMAGE_BYTES;

// Fills NET from the built-in net and picks the fastest path of the inner loops. Returns the
// reading's status (anything but NET_OK leaves NET zero: a build with a broken built-in net).
NetReadStatus initNetwork();

// Whether NET holds a net that was read whole, the built-in one or a file's. A zero NET, all
// there is while neither could be read, evaluates every position as 0.
bool netIsLoaded();

// Replaces NET with the net in the file at `path`. On failure NET stays and *why tells the reason.
bool loadNetFile(const char* path, const char** why);

// Puts the built-in net back; on failure NET stays.
NetReadStatus loadDefaultNet();
