#pragma once
// The run-time identity of an engine object. 0 is no object; positive IDs belong to objects of
// serialized files (the persistence layer hands them out and can load such objects on demand);
// negative even IDs are handed to objects created at run time and are never reused.
#include <cstdint>

typedef int32_t InstanceID;

inline constexpr InstanceID kInstanceIDNone = 0;
