/*
 * Works out how strongly wind acts on a box by walking a linked list of sources that the manager
 * does not own. Both queries take direction and fall-off from the same helper. The force query
 * adds a pulse over time and a turbulence term, while the vector query sums the steady wind of one
 * kind of source. The manager installs itself as the global wind when constructed, and nothing is
 * cached between calls.
 */
#include "Modules/ParticleSystem/WindManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<WindManager> s_WindManager(kMemWind, 16, "", "", true);

// v / |v|, zero for a zero vector (a source standing on the volume's point pushes nowhere).
Vector3f NormalizeSafe(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A NaN length fails the comparison as well and gives the zero vector.
    return length > 0.0f ? v * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The squared distance from a point to the box (0 inside).
float SquaredDistanceToBox(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Axes are read by indexing from x, which relies on x, y and z being consecutive floats.
        const float lo = (&box.GetCenter().x)[axis] - (&box.GetExtent().x)[axis];
        const float hi = (&box.GetCenter().x)[axis] + (&box.GetExtent().x)[axis];
        const float v = (&p.x)[axis];
        const float d = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
        sum += d * d;
    }
    return sum;
}

// The direction a source pushes the bounds and its fall-off (1 for directional sources). A
// spherical source of no radius, or one the bounds lie outside of, has fall-off 0.
float DirectionAndFalloff(const WindSource& source, const AABB& bounds, Vector3f& direction)
{
    const Matrix4x4f matrix = source.GetLocalToWorldMatrix();
    if (source.m_Mode == WindSource::kDirectional)
    {
        direction = NormalizeSafe(matrix.GetAxisZ());
        return 1.0f;
    }
    direction = Vector3f(0.0f, 0.0f, 0.0f);
    const float radius = source.m_Radius;
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones,
    // before the division below.
    if (!(radius > 0.0f))
        return 0.0f;
    const Vector3f position = matrix.GetPosition();
    // Fall-off drops with the square of the distance: 3 units from the box, a radius of 5 gives 1
    // - 9 / 25 = 0.64, and a radius of 2 gives -1.25, which counts as 0.
    const float falloff = 1.0f - SquaredDistanceToBox(position, bounds) / (radius * radius);
    if (!(falloff > 0.0f))
        return 0.0f;
    const Vector3f& c = bounds.GetCenter();
    // The push aims above the centre, at three quarters of the box's height. A source exactly
    // there has no direction but keeps its fall-off, so it still adds turbulence.
    direction = NormalizeSafe(Vector3f(c.x, c.y + bounds.GetExtent().y * 0.5f, c.z) - position);
    return falloff;
}
}

Matrix4x4f WindSource::GetLocalToWorldMatrix() const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    // Without a transform the source stands at the origin and points along world z.
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : kMatrix4x4Identity;
}

WindManager::WindManager(MemLabelId)
{
    SetIWind(this);
}

WindManager::~WindManager()
{
    m_Sources.clear();
    // Another wind may have been installed since, and that one must stay.
    if (GetIWind() == this)
        SetIWind(nullptr);
}

Vector4f WindManager::ComputeSourceForce(const WindSource& source, const AABB& bounds, double t)
{
    const Vector3f& c = bounds.GetCenter();
    // The phase shifts with x and z, so boxes in different places feel a gust at different times;
    // height has no effect.
    const float phi = c.x * 0.1f + c.z * 0.1f + float(t) * 3.1415927f * source.m_WindPulseFrequency;
    // The mean of three cosines swings the strength around 1. At phase 0 with magnitude 0.5 the
    // pulse is 0.5 * 0.999 + 1 = 1.4995; a magnitude well above 1 can make it negative and turn
    // the wind round.
    float pulse = source.m_WindPulseMagnitude * ((std::cos(phi) + std::cos(0.375f * phi) + std::cos(0.05f * phi)) * 0.333f) + 1.0f;
    Vector3f direction;
    const float falloff = DirectionAndFalloff(source, bounds, direction);
    if (falloff <= 0.0f)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    if (source.m_Mode != WindSource::kDirectional)
        pulse *= falloff;
    const Vector3f force = direction * (source.m_WindMain * pulse);
    return Vector4f(force.x, force.y, force.z, source.m_WindTurbulence * pulse);
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds)
{
    const double t = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetCurTime() : 0.0;
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (ListNode<WindSource>* node = m_Sources.first(); node != nullptr; node = m_Sources.next(node))
    {
        const Vector4f f = ComputeSourceForce(*node->GetOwner(), bounds, t);
        sum = Vector4f(sum.x + f.x, sum.y + f.y, sum.z + f.z, sum.w + f.w);
    }
    return sum;
}

Vector3f WindManager::ComputeWindVector(const AABB& bounds, int32_t selector)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (ListNode<WindSource>* node = m_Sources.first(); node != nullptr; node = m_Sources.next(node))
    {
        const WindSource& source = *node->GetOwner();
        if (source.GetSelector() != selector)
            continue;
        Vector3f direction;
        // Fall-off only decides whether a source counts. One at 0.64 still adds its full main
        // strength, unlike in the force query.
        if (DirectionAndFalloff(source, bounds, direction) > 0.0f)
            sum = sum + direction * source.m_WindMain;
    }
    return sum;
}

ListNode<WindSource>* WindManager::GetSourceListNode(const GameObject* object)
{
    for (ListNode<WindSource>* node = m_Sources.first(); node != nullptr; node = m_Sources.next(node))
        if (object != nullptr && node->GetOwner()->m_GameObject == object)
            return node;
    return nullptr;
}

WindManager& GetWindManager()
{
    return *s_WindManager.Get();
}
