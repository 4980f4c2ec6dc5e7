#pragma once
// The keys both resource benchmarks look up, filled by the set-up: the built-in resources'
// (name, class ID) pairs, and the Resources container's paths with the requests made of them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ResourcesBenchKeys
{
    // Every built-in resource, in the order of the sorted records.
    std::vector<std::pair<std::string, int32_t>> builtins;
    // The stored (lower-case) container paths, each stored twice, and one request per path with
    // upper-case letters in it.
    std::vector<std::string> paths;
    std::vector<std::string> requests;
};

const ResourcesBenchKeys& GetResourcesBenchKeys();
