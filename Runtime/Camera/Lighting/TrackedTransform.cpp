/*
 * Moves one system's interest bit in the transform hierarchy's change dispatch from an old
 * transform to a new one, and registers or removes the pair of systems that are told of replaced
 * transforms. The handles filled in by the registration are what the tracking call takes; with -1
 * the pointer is still stored, but no bit is touched.
 */
#include "Runtime/Camera/Lighting/TrackedTransform.h"
#include <cstdio>
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

void SetTrackedTransform(Transform*& current, Transform* next, int32_t systemHandle)
{
    // An unchanged transform returns here, so repeating a call neither clears nor sets its bit
    // again.
    if (current == next)
        return;
    if (systemHandle != -1)
    {
        TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
        if (current != nullptr)
        {
            const TransformAccess access = current->GetTransformAccessNoSync();
            if (access.hierarchy != nullptr)
                dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), systemHandle, false);
        }
        if (next != nullptr)
        {
            const TransformAccess access = next->GetTransformAccess();
            if (access.hierarchy != nullptr)
                dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), systemHandle, true);
        }
    }
    current = next;
}

void RegisterTransformReplacementSystems(const char* nameFormat, TransformReplacedCallback callback, int32_t handles[2])
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    for (int32_t i = 0; i < 2; ++i)
    {
        char name[96];
        // nameFormat must consume exactly one int; a name longer than 95 characters is cut to fit
        // the buffer.
        std::snprintf(name, sizeof(name), nameFormat, i);
        handles[i] = dispatch.RegisterSystem(name, TransformHierarchyChangeDispatch::kTransformReplaced, callback);
    }
}

void UnregisterTransformReplacementSystems(int32_t handles[2])
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    for (int32_t i = 0; i < 2; ++i)
        dispatch.UnregisterSystem(handles[i]);
}
