// Abseil's flat_hash_map and flat_hash_set for HashMapBench, compiled with NDEBUG as Abseil's
// users build it; the engine side stays in HashMapBench.cpp under the project's own flags. Once
// under Abseil's own hash, once under the engine's fixed integer hash (what Abseil's layout
// does with the hashes the engine's tables must use).
#ifndef NDEBUG
#define NDEBUG
#endif
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include "Runtime/Core/Containers/HashFunctions.h"
#include "bench/HashMapBench.h"

namespace
{
using namespace hash_map_bench;

typedef absl::flat_hash_map<int32_t, int32_t> AbslMap;
typedef absl::flat_hash_set<const void*> AbslSet;
typedef absl::flat_hash_map<int32_t, int32_t, DefaultHash<int32_t>> AbslMapFixedHash;

VZ_HASH_INT_BENCHMARKS(AbslMap)
VZ_HASH_POINTER_BENCHMARKS(AbslSet)
VZ_HASH_INT_BENCHMARKS(AbslMapFixedHash)
}
