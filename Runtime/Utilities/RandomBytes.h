#pragma once
// Operating-system randomness. Never blocks waiting for entropy; failure shows only in the result.
#include <cstddef>

// True only when exactly size bytes were read from "/dev/urandom" (or, when that cannot be
// opened, from "/dev/random" without blocking).
bool ReadRandomBytes(void* buffer, size_t size);
