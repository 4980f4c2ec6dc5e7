#pragma once
// Transform handles. The block a handle points into, one tree's structure of arrays of local
// values, hierarchy links and change bits, is declared in Runtime/Transform/Internal/
// TransformHierarchy.h, for the transform system's sources and the few that work on slots.
#include <cstdint>

struct TransformHierarchy;
class Transform;

// The handle of one transform: its block and slot.
struct TransformAccess
{
    TransformHierarchy* hierarchy = nullptr;
    uint32_t index = 0;

    bool operator==(const TransformAccess& other) const { return hierarchy == other.hierarchy && index == other.index; }
};

// The transform a handle stands for (main thread).
Transform* GetTransformFromAccess(const TransformAccess& access);
