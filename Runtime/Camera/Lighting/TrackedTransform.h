#pragma once
// Halo and flare entries follow their light's transform through a transform-hierarchy system that
// tells them when the transform is replaced.
#include <cstddef>
#include <cstdint>

class Transform;

// Stores next in current; when it differs, the old transform's interest bit for the system (a
// handle, -1 when none is registered) is cleared and the new one's set.
void SetTrackedTransform(Transform*& current, Transform* next, int32_t systemHandle);

struct TransformAccess;
typedef void (*TransformReplacedCallback)(const TransformAccess* transforms, size_t count);

// Registers the two replacement systems named by formatting nameFormat with 0 and 1.
void RegisterTransformReplacementSystems(const char* nameFormat, TransformReplacedCallback callback, int32_t handles[2]);
// Unregisters both; the handles become -1.
void UnregisterTransformReplacementSystems(int32_t handles[2]);
