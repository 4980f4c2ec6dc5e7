// Google's dense_hash_map and dense_hash_set (libsparsehash) for HashMapBench, compiled with NDEBUG
// as their users build them: open addressing with a key beside each value, quadratic probing and
// at most half the buckets in use. Once under their own default hash, once under the engine's
// fixed hash functions (what the same open-addressing family does with the hashes the engine's
// tables must use).
#ifndef NDEBUG
#define NDEBUG
#endif
#include <climits>
#include <sparsehash/dense_hash_map>
#include <sparsehash/dense_hash_set>
#include "Runtime/Core/Containers/HashFunctions.h"
#include "bench/HashMapBench.h"

namespace
{
using namespace hash_map_bench;

// Integer keys are negative (hits even, misses odd), pointer keys are live objects: neither is
// ever INT_MAX or null, the keys that mark empty buckets.
// Without a hash argument, the library's default hash.
template<typename... Hash>
struct DenseMapOf : google::dense_hash_map<int32_t, int32_t, Hash...>
{
    DenseMapOf() { this->set_empty_key(INT_MAX); }
};

template<typename... Hash>
struct DenseSetOf : google::dense_hash_set<const void*, Hash...>
{
    DenseSetOf() { this->set_empty_key(nullptr); }
};

typedef DenseMapOf<> DenseMap;
typedef DenseSetOf<> DenseSet;
typedef DenseMapOf<DefaultHash<int32_t>> DenseMapFixedHash;
typedef DenseSetOf<DefaultHash<const void*>> DenseSetFixedHash;

VZ_HASH_INT_BENCHMARKS(DenseMap)
VZ_HASH_POINTER_BENCHMARKS(DenseSet)
VZ_HASH_INT_BENCHMARKS(DenseMapFixedHash)
VZ_HASH_POINTER_BENCHMARKS(DenseSetFixedHash)
}
