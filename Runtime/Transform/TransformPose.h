#pragma once
// World-space values of a slot, composed from its local values and those of its ancestors
// (followed through parentIndices inside the block), and the conversions back into local space.
// Pure computations on a block; callers wait for its fence first. For one level t is the local
// position, r the rotation and s the scale; a point maps to its parent's space as t + r(s * p).
// Mirroring ancestors flip rotation components by the signs of their scale, and inverse scales
// of components below 1e-9 in magnitude count as 0, so a zero scale never yields infinities.
#include <cstdint>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"

// (x, y, z, w) divided by its length, or the identity when the squared length is at most 1e-30.
Quaternionf NormalizeTransformRotation(const Quaternionf& q);

Vector3f CalculateGlobalPosition(const TransformHierarchy& hierarchy, int32_t slot);
Quaternionf CalculateGlobalRotation(const TransformHierarchy& hierarchy, int32_t slot);
void CalculateGlobalPositionAndRotation(const TransformHierarchy& hierarchy, int32_t slot, Vector3f& position, Quaternionf& rotation);
// World rotation-and-scale: R(r)·diag(s) of the slot and every ancestor.
Matrix3x3f CalculateGlobalRS(const TransformHierarchy& hierarchy, int32_t slot);
// The inverse world rotation times the world rotation-and-scale.
Matrix3x3f CalculateGlobalScale(const TransformHierarchy& hierarchy, int32_t slot);
Vector3f CalculateLossyScale(const TransformHierarchy& hierarchy, int32_t slot);
Matrix4x4f CalculateLocalToWorldMatrix(const TransformHierarchy& hierarchy, int32_t slot);
Matrix4x4f CalculateWorldToLocalMatrix(const TransformHierarchy& hierarchy, int32_t slot);
Matrix4x4f CalculateLocalToWorldMatrixNoScale(const TransformHierarchy& hierarchy, int32_t slot);
Matrix4x4f CalculateWorldToLocalMatrixNoScale(const TransformHierarchy& hierarchy, int32_t slot);

Vector3f TransformPointInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& point);
Vector3f TransformDirectionInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& direction);
Vector3f InverseTransformPointInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& point);
Vector3f InverseTransformDirectionInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& direction);
// A world rotation expressed in the space of the slot (not normalised).
Quaternionf InverseTransformRotationInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Quaternionf& rotation);

// The local values a world position or rotation of the slot corresponds to (the value itself for slot 0).
Vector3f WorldToLocalPosition(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position);
Quaternionf WorldToLocalRotation(const TransformHierarchy& hierarchy, int32_t slot, const Quaternionf& rotation);

// Store a local value; true when some compared component differs (NaN always differs). The
// rotation is normalised first; the scale write updates the slot's transform type.
bool WriteLocalPosition(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position);
bool WriteLocalRotation(TransformHierarchy& hierarchy, int32_t slot, const Quaternionf& rotation);
bool WriteLocalScale(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& scale);

// Setter marks: the changed systems on the slot and on its descendants.
void MarkPositionChanged(TransformHierarchy& hierarchy, int32_t slot, uint64_t extraSystems = 0, uint64_t excludedSystems = 0);
void MarkRotationChanged(TransformHierarchy& hierarchy, int32_t slot, uint64_t extraSystems = 0);
void MarkScaleChanged(TransformHierarchy& hierarchy, int32_t slot, uint64_t extraSystems = 0);
void MarkPositionAndRotationChanged(TransformHierarchy& hierarchy, int32_t slot, bool positionChanged, bool rotationChanged);

// Sets the local position and rotation that give the world pose, and the local scale whose
// diagonal keeps the recorded world rotation-scale matrix as far as the ancestors allow (shear
// is lost); every part that changed is marked as its setter marks it. Does not queue.
void SetWorldPositionRotationScale(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position, const Quaternionf& rotation,
                                   const Matrix3x3f& worldScale);
