/*
 * Computes world positions, rotations, scales and matrices of a slot by walking parentIndices
 * until -1, and converts world values back into local ones. Forward conversions start at the slot
 * and apply one ancestor after another; inverse conversions of points, directions and rotations
 * must start at the root, so they first collect the path in an AncestorChain. The Write functions
 * store a local value and report whether it changed, and the Mark functions turn a change into
 * system masks for the subtree. SetWorldPositionRotationScale joins all of these steps. No world
 * value is kept between calls, so the cost of each call grows with the depth of the slot.
 */
#include "Runtime/Transform/TransformPose.h"
#include <cmath>
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr float kMinInvertibleScale = 1e-9f;

float InverseScale(float s)
{
    // The comparison is strict, so 1e-9 itself is still inverted, to about 1e9. A NaN fails the
    // comparison and stays NaN.
    return std::fabs(s) < kMinInvertibleScale ? 0.0f : 1.0f / s;
}

Vector3f InverseScale(const Vector3f& s)
{
    // Each axis is handled alone: (2, 0, 4) gives (0.5, 0, 0.25), so a flattened axis maps to 0
    // and the others stay exact.
    return Vector3f(InverseScale(s.x), InverseScale(s.y), InverseScale(s.z));
}

// Negates the rotation components that a mirroring scale of the level turns around (the sign
// bit counts, so -0.0 is negative); w never changes.
Quaternionf FlipBySign(const Vector3f& s, Quaternionf q)
{
    // A component flips when the signs of the other two axes differ. Scale (-1, 1, 1) turns (x, y,
    // z, w) into (x, -y, -z, w). With all three signs negative nothing flips, because a uniform
    // factor of -1 does not alter a rotation.
    const bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
    if (ny != nz)
        q.x = -q.x;
    if (nx != nz)
        q.y = -q.y;
    if (nx != ny)
        q.z = -q.z;
    return q;
}

// Negates the components whose scale is below zero (0 and -0.0 do not count).
Vector3f NegateByNegativeScale(const Vector3f& s, Vector3f v)
{
    // Only the sign of the scale is used, so the length stays: with scale (-2, 1, 1), (3, 4, 5)
    // becomes (-3, 4, 5).
    if (s.x < 0.0f)
        v.x = -v.x;
    if (s.y < 0.0f)
        v.y = -v.y;
    if (s.z < 0.0f)
        v.z = -v.z;
    return v;
}

Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m;
}

// R(r)·diag(s) of one level.
Matrix3x3f LevelRS(const TransformTRS& level)
{
    Matrix3x3f m = RotationMatrix(level.rotation);
    const Vector3f s = level.GetScale();
    // Multiplying by diag(s) from the right scales the columns, so the scale acts on a vector
    // before the rotation does.
    for (int row = 0; row < 3; ++row)
    {
        m.Get(row, 0) *= s.x;
        m.Get(row, 1) *= s.y;
        m.Get(row, 2) *= s.z;
    }
    return m;
}

// diag(1/s)·R(r)ᵀ of one level, with the inverse-scale rule.
Matrix3x3f LevelInverseRS(const TransformTRS& level)
{
    Matrix3x3f m = RotationMatrix(level.rotation);
    // The transpose is the inverse only for a unit rotation, which WriteLocalRotation ensures by
    // normalising what it stores.
    m.Transpose();
    const Vector3f inverse = InverseScale(level.GetScale());
    // The inverse scale stands on the left here, so it scales rows, where LevelRS scales columns.
    for (int column = 0; column < 3; ++column)
    {
        m.Get(0, column) *= inverse.x;
        m.Get(1, column) *= inverse.y;
        m.Get(2, column) *= inverse.z;
    }
    return m;
}

Matrix4x4f AffineFrom(const Matrix3x3f& m, const Vector3f& translation)
{
    Matrix4x4f out;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            out.Get(row, column) = m.Get(row, column);
        out.Get(3, column) = 0.0f;
    }
    out.Get(0, 3) = translation.x;
    out.Get(1, 3) = translation.y;
    out.Get(2, 3) = translation.z;
    out.Get(3, 3) = 1.0f;
    return out;
}

Vector3f LocalToParentPoint(const TransformTRS& level, const Vector3f& p)
{
    // With position (1, 0, 0), scale (2, 2, 2) and no rotation, (0, 3, 0) becomes (1, 6, 0).
    return level.GetPosition() + RotateVectorByQuat(level.rotation, Scale(level.GetScale(), p));
}

Vector3f ParentToLocalPoint(const TransformTRS& level, const Vector3f& p)
{
    // Undoes LocalToParentPoint in reverse order: position, rotation, then scale, so (1, 6, 0)
    // returns to (0, 3, 0). On an axis with zero scale the result is 0, whatever went in.
    return Scale(InverseScale(level.GetScale()), RotateVectorByQuat(Conjugate(level.rotation), p - level.GetPosition()));
}

// The slot and its ancestors, root first; shallow chains need no allocation.
class AncestorChain
{
public:
    AncestorChain(const TransformHierarchy& hierarchy, int32_t slot)
    {
        // The length must be known first, both to choose the storage and to fill it from the back.
        for (int32_t i = slot; i != -1; i = hierarchy.parentIndices[i])
            ++m_Count;
        int32_t* slots = m_Inline;
        if (m_Count > kInlineCount)
        {
            m_Heap.resize_uninitialized(m_Count);
            slots = m_Heap.data();
        }
        size_t k = m_Count;
        // The walk meets the slot first and the root last, so filling backwards puts the root at
        // index 0. Slot 4 with parent 2 and grandparent 0 gives 0, 2, 4.
        for (int32_t i = slot; i != -1; i = hierarchy.parentIndices[i])
            slots[--k] = i;
        // This may point into the object's own inline array, so the chain must not be copied: a
        // copy would still refer to the source's array.
        m_Slots = slots;
    }
    size_t size() const { return m_Count; }
    // Index 0 is the root.
    int32_t operator[](size_t fromRoot) const { return m_Slots[fromRoot]; }

private:
    static constexpr size_t kInlineCount = 64;
    int32_t m_Inline[kInlineCount];
    dynamic_array<int32_t> m_Heap{kMemTempAlloc};
    const int32_t* m_Slots = nullptr;
    size_t m_Count = 0;
};

bool SameComponents(const float* a, const float* b, int count)
{
    // Reads consecutive floats, so callers pass the first component of a vector or quaternion. 0.0
    // and -0.0 count as equal.
    for (int i = 0; i < count; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

uint64_t Systems(const TransformHierarchy& hierarchy, uint32_t kinds, uint64_t extra)
{
    // The extra systems are added as given, without a test against the kinds.
    return hierarchy.GetCachedSystems(kinds) | extra;
}
}

Quaternionf NormalizeTransformRotation(const Quaternionf& q)
{
    const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN component also ends in the identity.
    if (!(squared > 1e-30f))
        return kQuaternionIdentity;
    const float length = std::sqrt(squared);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

Vector3f CalculateGlobalPosition(const TransformHierarchy& hierarchy, int32_t slot)
{
    // The slot's own rotation and scale do not move its origin, so only its position goes in and
    // the walk starts at the parent.
    Vector3f p = hierarchy.localTRS[slot].GetPosition();
    for (int32_t a = hierarchy.parentIndices[slot]; a != -1; a = hierarchy.parentIndices[a])
        p = LocalToParentPoint(hierarchy.localTRS[a], p);
    return p;
}

Quaternionf CalculateGlobalRotation(const TransformHierarchy& hierarchy, int32_t slot)
{
    Quaternionf q = hierarchy.localTRS[slot].rotation;
    for (int32_t a = hierarchy.parentIndices[slot]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& level = hierarchy.localTRS[a];
        // The rotation so far has to pass through the level's mirroring before the level's
        // rotation is applied. Under a scale of (-1, 1, 1), a turn of 90 degrees about z becomes
        // one of -90. The slot's own scale plays no part.
        q = level.rotation * FlipBySign(level.GetScale(), q);
    }
    return q;
}

void CalculateGlobalPositionAndRotation(const TransformHierarchy& hierarchy, int32_t slot, Vector3f& position, Quaternionf& rotation)
{
    Vector3f p = hierarchy.localTRS[slot].GetPosition();
    Quaternionf q = hierarchy.localTRS[slot].rotation;
    // One walk gives what the two functions above give separately, so a change to either
    // composition rule must be made here as well.
    for (int32_t a = hierarchy.parentIndices[slot]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& level = hierarchy.localTRS[a];
        p = LocalToParentPoint(level, p);
        q = level.rotation * FlipBySign(level.GetScale(), q);
    }
    position = p;
    rotation = q;
}

Matrix3x3f CalculateGlobalRS(const TransformHierarchy& hierarchy, int32_t slot)
{
    Matrix3x3f m = LevelRS(hierarchy.localTRS[slot]);
    for (int32_t a = hierarchy.parentIndices[slot]; a != -1; a = hierarchy.parentIndices[a])
    {
        Matrix3x3f level = LevelRS(hierarchy.localTRS[a]);
        // The ancestor belongs on the left of the product, so the multiplication is done on its
        // matrix and then copied back.
        level *= m;
        m = level;
    }
    return m;
}

Matrix3x3f CalculateGlobalScale(const TransformHierarchy& hierarchy, int32_t slot)
{
    // Taking the world rotation out leaves scale and shear. Mirroring stays visible: a root with
    // scale (-2, 1, 1) gives diag(-2, 1, 1).
    Matrix3x3f inverseRotation = RotationMatrix(CalculateGlobalRotation(hierarchy, slot));
    inverseRotation.Transpose();
    inverseRotation *= CalculateGlobalRS(hierarchy, slot);
    return inverseRotation;
}

Vector3f CalculateLossyScale(const TransformHierarchy& hierarchy, int32_t slot)
{
    const Matrix3x3f scale = CalculateGlobalScale(hierarchy, slot);
    // The entries off the diagonal hold the shear and are dropped. Under a parent of scale (2, 1,
    // 1), an unscaled child turned 90 degrees about z yields (1, 2, 1); turned 45 degrees it
    // yields (1.5, 1.5, 1) and loses the shear.
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

Matrix4x4f CalculateLocalToWorldMatrix(const TransformHierarchy& hierarchy, int32_t slot)
{
    return AffineFrom(CalculateGlobalRS(hierarchy, slot), CalculateGlobalPosition(hierarchy, slot));
}

Matrix4x4f CalculateWorldToLocalMatrix(const TransformHierarchy& hierarchy, int32_t slot)
{
    // The level inverses diag(1/s)·R(r)ᵀ·translate(-t), the slot's own leftmost.
    Matrix4x4f result = kMatrix4x4Identity;
    for (int32_t a = slot; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& level = hierarchy.localTRS[a];
        const Matrix3x3f inverse = LevelInverseRS(level);
        // Inverting p = t + M * v gives v = M⁻¹ * p - M⁻¹ * t, hence the negated product. With t.x
        // = 4 and scale 2 the translation is -2, so x = 10 maps to 5 - 2 = 3.
        const Matrix4x4f levelInverse = AffineFrom(inverse, -inverse.MultiplyVector3(level.GetPosition()));
        // The previous result is an input of the multiplication, so the output goes to a matrix of
        // its own.
        Matrix4x4f product;
        MultiplyMatrices3x4(result, levelInverse, product);
        result = product;
    }
    return result;
}

Matrix4x4f CalculateLocalToWorldMatrixNoScale(const TransformHierarchy& hierarchy, int32_t slot)
{
    Vector3f p;
    Quaternionf q;
    // Only the axes are free of scale; the position still includes the scales of the ancestors.
    CalculateGlobalPositionAndRotation(hierarchy, slot, p, q);
    return AffineFrom(RotationMatrix(q), p);
}

Matrix4x4f CalculateWorldToLocalMatrixNoScale(const TransformHierarchy& hierarchy, int32_t slot)
{
    Vector3f p;
    Quaternionf q;
    CalculateGlobalPositionAndRotation(hierarchy, slot, p, q);
    Matrix3x3f inverse = RotationMatrix(q);
    inverse.Transpose();
    // The same inversion as in CalculateWorldToLocalMatrix, done once for the whole pose since no
    // scale has to be undone per level.
    return AffineFrom(inverse, -inverse.MultiplyVector3(p));
}

Vector3f TransformPointInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& point)
{
    Vector3f v = point;
    // Starts at the slot itself, unlike CalculateGlobalPosition, because the point lies in the
    // slot's space. The point (0, 0, 0) gives the slot's world position.
    for (int32_t a = slot; a != -1; a = hierarchy.parentIndices[a])
        v = LocalToParentPoint(hierarchy.localTRS[a], v);
    return v;
}

Vector3f TransformDirectionInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& direction)
{
    // The slot's own scale is left out altogether, and ancestors contribute only their signs, so
    // the direction keeps its length.
    Vector3f v = RotateVectorByQuat(hierarchy.localTRS[slot].rotation, direction);
    for (int32_t a = hierarchy.parentIndices[slot]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& level = hierarchy.localTRS[a];
        v = RotateVectorByQuat(level.rotation, NegateByNegativeScale(level.GetScale(), v));
    }
    return v;
}

Vector3f InverseTransformPointInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& point)
{
    const AncestorChain chain(hierarchy, slot);
    Vector3f v = point;
    // The root's transform was applied last on the way out, so it has to be undone first.
    for (size_t i = 0; i < chain.size(); ++i)
        v = ParentToLocalPoint(hierarchy.localTRS[chain[i]], v);
    return v;
}

Vector3f InverseTransformDirectionInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& direction)
{
    const AncestorChain chain(hierarchy, slot);
    Vector3f v = direction;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const TransformTRS& level = hierarchy.localTRS[chain[i]];
        v = RotateVectorByQuat(Conjugate(level.rotation), v);
        // TransformDirectionInHierarchy ignores the slot's own scale, so its sign must not be
        // undone here either.
        if (chain[i] != slot)
            v = NegateByNegativeScale(level.GetScale(), v);
    }
    return v;
}

Quaternionf InverseTransformRotationInHierarchy(const TransformHierarchy& hierarchy, int32_t slot, const Quaternionf& rotation)
{
    const AncestorChain chain(hierarchy, slot);
    Quaternionf q = rotation;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const TransformTRS& level = hierarchy.localTRS[chain[i]];
        // The forward step is rotation * flip(q). The flip is its own inverse, so removing the
        // rotation and flipping again undoes it. The slot's own signs count as well, since the
        // result is in the space its children use.
        q = FlipBySign(level.GetScale(), Conjugate(level.rotation) * q);
    }
    return q;
}

Vector3f WorldToLocalPosition(const TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position)
{
    const int32_t parent = hierarchy.parentIndices[slot];
    // A local position lives in the parent's space, so the conversion stops at the parent and the
    // slot's own values are not read.
    return parent == -1 ? position : InverseTransformPointInHierarchy(hierarchy, parent, position);
}

Quaternionf WorldToLocalRotation(const TransformHierarchy& hierarchy, int32_t slot, const Quaternionf& rotation)
{
    const int32_t parent = hierarchy.parentIndices[slot];
    return parent == -1 ? rotation : InverseTransformRotationInHierarchy(hierarchy, parent, rotation);
}

bool WriteLocalPosition(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position)
{
    TransformTRS& trs = hierarchy.localTRS[slot];
    // Must be compared before the store, which overwrites the old value.
    const bool same = SameComponents(trs.position, &position.x, 3);
    trs.SetPosition(position);
    return !same;
}

bool WriteLocalRotation(TransformHierarchy& hierarchy, int32_t slot, const Quaternionf& rotation)
{
    TransformTRS& trs = hierarchy.localTRS[slot];
    // The stored rotation is normalised already; normalising it again could change its last bits.
    if (SameComponents(&trs.rotation.x, &rotation.x, 4))
        return false;
    const Quaternionf normalized = NormalizeTransformRotation(rotation);
    // Compared again because an input of another length can normalise to the stored value: (0, 0,
    // 0, 2) over a stored identity is no change.
    const bool same = SameComponents(&trs.rotation.x, &normalized.x, 4);
    trs.rotation = normalized;
    return !same;
}

bool WriteLocalScale(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& scale)
{
    TransformTRS& trs = hierarchy.localTRS[slot];
    const bool same = SameComponents(trs.scale, &scale.x, 3);
    trs.SetScale(scale);
    // Reads the scale just stored, so it has to follow SetScale.
    hierarchy.UpdateTransformType(slot);
    return !same;
}

void MarkPositionChanged(TransformHierarchy& hierarchy, int32_t slot, uint64_t extraSystems, uint64_t excludedSystems)
{
    // Only the slot was set directly, so kDirectChange is left out of the descendants' mask.
    const uint64_t self = Systems(hierarchy, TransformChangeDispatch::kDirectChange | TransformChangeDispatch::kTranslation, extraSystems);
    const uint64_t descendants = Systems(hierarchy, TransformChangeDispatch::kTranslation, extraSystems);
    // Exclusion comes last, so a system that is both extra and excluded is not marked.
    hierarchy.MarkSubtreeChanged(slot, self & ~excludedSystems, descendants & ~excludedSystems);
}

void MarkRotationChanged(TransformHierarchy& hierarchy, int32_t slot, uint64_t extraSystems)
{
    // Turning the slot leaves its own position alone but moves its descendants, so they are marked
    // for translation too.
    hierarchy.MarkSubtreeChanged(slot,
                                 Systems(hierarchy, TransformChangeDispatch::kDirectChange | TransformChangeDispatch::kRotation, extraSystems),
                                 Systems(hierarchy, TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation, extraSystems));
}

void MarkScaleChanged(TransformHierarchy& hierarchy, int32_t slot, uint64_t extraSystems)
{
    // A scale moves the descendants, and its signs can flip their rotations, so they are marked
    // for all three kinds.
    const uint32_t all = TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation | TransformChangeDispatch::kScale;
    hierarchy.MarkSubtreeChanged(slot,
                                 Systems(hierarchy, TransformChangeDispatch::kDirectChange | TransformChangeDispatch::kScale, extraSystems),
                                 Systems(hierarchy, all, extraSystems));
}

void MarkPositionAndRotationChanged(TransformHierarchy& hierarchy, int32_t slot, bool positionChanged, bool rotationChanged)
{
    uint32_t kinds = 0;
    if (positionChanged)
        kinds |= TransformChangeDispatch::kTranslation;
    if (rotationChanged)
        kinds |= TransformChangeDispatch::kRotation;
    uint32_t descendantKinds = kinds;
    // For a rotation alone, the slot gets rotation and the descendants get rotation and
    // translation. The slot gets kDirectChange even when both flags are false, so callers check
    // them first.
    if (rotationChanged)
        descendantKinds |= TransformChangeDispatch::kTranslation;
    hierarchy.MarkSubtreeChanged(
        slot, hierarchy.GetCachedSystems(kinds | TransformChangeDispatch::kDirectChange), hierarchy.GetCachedSystems(descendantKinds));
}

void SetWorldPositionRotationScale(TransformHierarchy& hierarchy, int32_t slot, const Vector3f& position, const Quaternionf& rotation,
                                   const Matrix3x3f& worldScale)
{
    // Both conversions read only ancestors, so neither write affects the other. The rotation must
    // be stored before the scale is worked out below, because that step reads it back.
    const bool positionChanged = WriteLocalPosition(hierarchy, slot, WorldToLocalPosition(hierarchy, slot, position));
    const bool rotationChanged = WriteLocalRotation(hierarchy, slot, WorldToLocalRotation(hierarchy, slot, rotation));
    if (positionChanged || rotationChanged)
        MarkPositionAndRotationChanged(hierarchy, slot, positionChanged, rotationChanged);

    // Local rotation-scale = P·R(world rotation)·S, P the inverse levels from the parent up.
    Matrix3x3f local = kMatrix3x3Identity;
    // Each further ancestor's inverse is appended on the right, so the root's acts first on the
    // world matrix.
    for (int32_t a = hierarchy.parentIndices[slot]; a != -1; a = hierarchy.parentIndices[a])
        local *= LevelInverseRS(hierarchy.localTRS[a]);
    local *= RotationMatrix(rotation);
    local *= worldScale;
    // Uses the stored, normalised local rotation; removing it leaves the local scale on the
    // diagonal. With no rotations, a parent scale of 2 and a world scale of 6 give 0.5 * 6 = 3. An
    // axis flattened by an ancestor has an inverse of 0 and gives 0.
    Matrix3x3f unrotate = RotationMatrix(hierarchy.localTRS[slot].rotation);
    unrotate.Transpose();
    unrotate *= local;
    if (WriteLocalScale(hierarchy, slot, Vector3f(unrotate.Get(0, 0), unrotate.Get(1, 1), unrotate.Get(2, 2))))
        MarkScaleChanged(hierarchy, slot);
}
