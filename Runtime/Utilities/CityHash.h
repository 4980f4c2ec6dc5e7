#pragma once
// CityHash64 version 1.1 and its seeded form: the engine's 64-bit keys (type-tree cache keys,
// serialization caches, spatial hash keys of quantised positions). Results follow the published
// algorithm bit for bit, since keys are stored and compared across runs.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/StringRef.h"

uint64_t CityHash64(const void* data, size_t length);
// The 128-to-64 reduction of {CityHash64(data) - 0x9ae16a3b2f90404f, seed}.
uint64_t CityHash64WithSeed(const void* data, size_t length, uint64_t seed);

// A key made of several strings: CityHash64 of the last one, then CityHash64WithSeed of each
// earlier one in turn (from the last but one to the first), seeded with the previous result.
// Zero strings give CityHash64 of no bytes.
uint64_t CityHash64OfStrings(const core::string_ref* strings, size_t count);
