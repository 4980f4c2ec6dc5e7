/*
 * Answers 2D ray and point queries against a physics scene, and finds the 2D colliders that a 3D
 * ray passes through. The 2D ray casts reduce to one segment and a normalised copy of the filter;
 * RunRaycast first gathers the colliders around the start through OverlapPoint, then lets a
 * callback object collect what the world reports. The 3D query casts the ray's projection on the
 * xy plane the same way, then keeps the candidates whose own depth plane the ray crosses inside
 * their shape. The manager gets its chance to sync transforms before the world is searched.
 */
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Finite on purpose: an infinite length times a zero direction component would make the end point
// NaN.
constexpr float kInfiniteCastLength = 100000.0f;
// Compared with squared lengths, so the test needs no square root.
constexpr float kShortestSquared = 1.4210855e-14f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kParallelTolerance = 1e-6f;

// With no settings object this and QueriesStartInColliders both answer true. The settings are
// looked up on each call, so a changed switch counts from the next call on.
bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->m_QueriesHitTriggers;
}

bool QueriesStartInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->m_QueriesStartInColliders;
}

void SyncIfAsked()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
}

bool Unusable(const PhysicsScene2D* scene)
{
    return scene == nullptr || scene->IsEmpty();
}

// Depth is the z of the collider's transform. A collider without a game object or transform counts
// as depth 0, so it can still be filtered and sorted.
float DepthOf(const Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

float NormalizedMinimumAngle(float value)
{
    // Written as a negated >= so that NaN, for which every comparison is false, lands here
    // together with the negative values.
    if (!(value >= 0.0f) || std::isinf(value))
        return 0.0f;
    return std::min(value, ContactFilter2D::kMaxNormalAngle);
}

float NormalizedMaximumAngle(float value)
{
    // Either infinity opens the upper end, so this test must come before the one for negatives,
    // which would turn -infinity into 0. A plain -5 does become 0.
    if (std::isnan(value) || std::isinf(value))
        return ContactFilter2D::kMaxNormalAngle;
    if (value < 0.0f)
        return 0.0f;
    return std::min(value, ContactFilter2D::kMaxNormalAngle);
}

b2Vector Normalized(b2Vector v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A zero vector stays zero instead of being divided by its length; the callers then get a ray
    // that goes nowhere.
    return length > 0.0f ? b2Vector(v.x / length, v.y / length) : b2Vector(0.0f, 0.0f);
}

RaycastHit2D MakeHit(const b2Vector& point, const b2Vector& normal, float distance, float fraction, int32_t collider)
{
    RaycastHit2D hit;
    hit.centroid = Vector2f(point.x, point.y);
    hit.point = hit.centroid;
    hit.normal = Vector2f(normal.x, normal.y);
    hit.distance = distance;
    hit.fraction = fraction;
    hit.collider = collider;
    return hit;
}

// The world's ray cast turned into filtered hits, one per collider (the nearest); every shape
// along the whole segment is seen.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const ContactFilter2D& filter, const Collider2D* ignored, b2Vector origin, dynamic_array<RaycastHit2D>& hits)
        : m_Filter(filter)
        , m_Ignored(ignored)
        , m_Origin(origin)
        , m_Hits(hits)
    {
    }

    // The return value steers the world's cast: -1 skips this shape, 1 goes on with the ray at
    // full length. Returning the fraction would clip the ray there and lose the colliders behind
    // it, so it is never returned. Shapes arrive in tree order, not by distance, which is why
    // RunRaycast sorts afterwards.
    float ReportRayHit(b2BodyShape* attachment, const b2Vector& point, const b2Vector& normal, float fraction) override
    {
        const Collider2D* collider = static_cast<const Collider2D*>(attachment->m_UserData);
        // A sensor needs the consent of both the filter and the settings.
        if (attachment->m_Sensor && !(m_Filter.m_UseTriggers && QueriesHitTriggers()))
            return -1.0f;
        if (collider == m_Ignored || collider == nullptr)
            return 1.0f;
        if (!m_Filter.Admits(*collider) || !m_Filter.AdmitsNormal(normal))
            return -1.0f;
        const b2Vector offset = point - m_Origin;
        const float distance = fraction > 0.0f ? std::sqrt(offset.x * offset.x + offset.y * offset.y) : 0.0f;
        const RaycastHit2D hit = MakeHit(point, normal, distance, fraction, collider->GetInstanceID());
        for (RaycastHit2D& existing : m_Hits)
        {
            // Keeps one hit per collider. A collider already recorded at fraction 0 because it
            // contains the origin is never replaced, as no later fraction is smaller.
            if (existing.collider != hit.collider)
                continue;
            if (existing.fraction > hit.fraction)
                existing = hit;
            return 1.0f;
        }
        m_Hits.push_back(hit);
        return 1.0f;
    }

private:
    // The filter and the hit list are held by reference and must outlive the query; RunRaycast
    // keeps the query on its stack only for the length of one cast.
    const ContactFilter2D& m_Filter;
    const Collider2D* m_Ignored;
    b2Vector m_Origin;
    dynamic_array<RaycastHit2D>& m_Hits;
};

// The distinct colliders whose shapes contain the point.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const ContactFilter2D& filter, const Collider2D* ignored, b2Vector point, std::vector<Collider2D*>& results)
        : m_Filter(filter)
        , m_Ignored(ignored)
        , m_Point(point)
        , m_Results(results)
    {
    }

    // Returning true asks the world for the next shape, so a refused or already listed collider
    // does not end the search.
    bool ReportAttachment(b2BodyShape* attachment) override
    {
        Collider2D* collider = static_cast<Collider2D*>(attachment->m_UserData);
        if (attachment->m_Sensor && !(m_Filter.m_UseTriggers && QueriesHitTriggers()))
            return true;
        if (collider == m_Ignored || collider == nullptr || !m_Filter.Admits(*collider))
            return true;
        // The search covers the whole list, including what the caller had put there before, so a
        // collider already present is neither added nor counted again. Testing this first also
        // spares the shape test for a listed collider's further shapes.
        if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        // The world only matches bounding boxes, so the shape itself decides, at its body's
        // current pose.
        if (attachment->m_Shape->ContainsPoint(attachment->m_Body->m_Pose, m_Point))
            m_Results.push_back(collider);
        return true;
    }

private:
    const ContactFilter2D& m_Filter;
    const Collider2D* m_Ignored;
    b2Vector m_Point;
    std::vector<Collider2D*>& m_Results;
};

int32_t RunRaycast(PhysicsScene2D& scene, const b2Vector& origin, const b2Vector& end, const ContactFilter2D& filter, const Collider2D* ignored,
                   bool startInColliders, dynamic_array<RaycastHit2D>& hits)
{
    if (scene.IsEmpty())
        return 0;
    const b2Vector delta = end - origin;
    const float lengthSquared = delta.x * delta.x + delta.y * delta.y;
    // Either the caller or the settings can ask for the colliders around the start. These hits go
    // through the layer, depth and trigger rules but not the normal-angle rule, since OverlapPoint
    // never tests a normal.
    if (startInColliders || QueriesStartInColliders())
    {
        std::vector<Collider2D*> inside;
        if (PhysicsQuery2D::OverlapPoint(&scene, origin, filter, ignored, inside) > 0)
        {
            // Points back along the ray, as if it had struck a surface head on. A ray along +x
            // gives (-1, 0); a segment too short to have a direction gives (0, 0).
            const b2Vector normal = lengthSquared > kShortestSquared ? Normalized(origin - end) : b2Vector(0.0f, 0.0f);
            for (const Collider2D* collider : inside)
                hits.push_back(MakeHit(origin, normal, 0.0f, 0.0f, collider->GetInstanceID()));
        }
    }
    // A segment of almost no length is not cast at all, so its only hits are the colliders
    // containing the start.
    if (lengthSquared > kShortestSquared)
    {
        Raycast2DQuery query(filter, ignored, origin, hits);
        scene.GetWorld()->CastWorldRay(&query, origin, end);
        // std::sort does not preserve the order of equal elements, so several colliders containing
        // the start, all at fraction 0, come in no promised order.
        std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return int32_t(hits.size());
}

int32_t CastAlong(PhysicsScene2D* scene, const b2Vector& origin, const b2Vector& direction, const ContactFilter2D& filter, const Collider2D* ignored,
                  dynamic_array<RaycastHit2D>& hits, float distance)
{
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const b2Vector unit = Normalized(direction);
    const float length = infinite ? kInfiniteCastLength : distance;
    b2Vector end = origin + b2Vector(unit.x * length, unit.y * length);
    const b2Vector delta = end - origin;
    // Catches distances whose square overflows a float: 1e30 squared is infinite, so the end is
    // put back to 100000 along the direction. A NaN distance ends up here too.
    if (!std::isfinite(std::sqrt(delta.x * delta.x + delta.y * delta.y)))
        end = origin + b2Vector(unit.x * kInfiniteCastLength, unit.y * kInfiniteCastLength);
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    // Passing false leaves the start-inside choice to the settings alone.
    const int32_t count = RunRaycast(*scene, origin, end, normalized, ignored, false, hits);
    if (infinite)
    {
        // Fractions were measured over the 100000 long segment, so a hit at distance 4.5 has about
        // 0.000045, and the product brings it back to 4.5.
        for (RaycastHit2D& hit : hits)
            hit.fraction *= kInfiniteCastLength;
    }
    return count;
}
}

void ContactFilter2D::Normalize()
{
    const float lowest = std::numeric_limits<float>::lowest();
    const float highest = std::numeric_limits<float>::max();
    // Infinities are replaced before the swap, because each bound has its own meaning for them.
    // With minimum 2 and maximum -infinity the range becomes 2 to the largest float; swapping
    // first would give everything below 2 instead.
    if (std::isinf(m_MinDepth))
        m_MinDepth = lowest;
    if (std::isinf(m_MaxDepth))
        m_MaxDepth = highest;
    if (m_MinDepth > m_MaxDepth)
        std::swap(m_MinDepth, m_MaxDepth);
    m_MinNormalAngle = NormalizedMinimumAngle(m_MinNormalAngle);
    m_MaxNormalAngle = NormalizedMaximumAngle(m_MaxNormalAngle);
    if (m_MinNormalAngle > m_MaxNormalAngle)
        std::swap(m_MinNormalAngle, m_MaxNormalAngle);
}

bool ContactFilter2D::Admits(const Collider2D& collider) const
{
    const GameObject* gameObject = collider.GetGameObject();
    // With the layer mask in use a collider without a game object is refused whatever the mask.
    // The & 31 keeps the shift within the 32 bits of the mask.
    if (m_UseLayerMask && (gameObject == nullptr || (uint32_t(m_LayerMask) & (1u << (gameObject->GetLayer() & 31u))) == 0))
        return false;
    if (m_UseDepth)
    {
        const float z = DepthOf(collider);
        // Both ends of the range count as inside, and min and max make a reversed range work even
        // on a filter that was not normalised.
        const bool outside = z < std::min(m_MinDepth, m_MaxDepth) || z > std::max(m_MinDepth, m_MaxDepth);
        if (outside != m_UseOutsideDepth)
            return false;
    }
    return true;
}

bool ContactFilter2D::AdmitsNormal(const b2Vector& normal) const
{
    if (!m_UseNormalAngle)
        return true;
    float angle = std::atan2(normal.y, normal.x) * kRadiansToDegrees;
    // atan2 answers between -180 and 180 degrees; this wraps the negative half round. For -90 the
    // floor is -1, giving 269.9999.
    angle = angle - kMaxNormalAngle * std::floor(angle / kMaxNormalAngle);
    const float first = std::clamp(m_MinNormalAngle, 0.0f, kMaxNormalAngle);
    const float second = std::clamp(m_MaxNormalAngle, 0.0f, kMaxNormalAngle);
    const bool outside = angle < std::min(first, second) || angle > std::max(first, second);
    return outside == m_UseOutsideNormalAngle;
}

int32_t PhysicsQuery2D::Raycast(PhysicsScene2D* scene, const b2Vector& origin, const b2Vector& direction, const ContactFilter2D& filter,
                                const Collider2D* ignored, dynamic_array<RaycastHit2D>& results, int32_t limit, float distance)
{
    if (limit <= 0 || Unusable(scene))
        return 0;
    SyncIfAsked();
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The hits are already sorted, so cutting at the limit keeps the nearest. They are gathered in
    // a temporary list first, and the caller's list only grows by the ones kept.
    const int32_t count = std::min(limit, CastAlong(scene, origin, direction, filter, ignored, hits, distance));
    for (int32_t i = 0; i < count; ++i)
        results.push_back(hits[size_t(i)]);
    return count;
}

int32_t PhysicsQuery2D::RaycastAll(PhysicsScene2D* scene, const b2Vector& origin, const b2Vector& direction, const ContactFilter2D& filter,
                                   const Collider2D* ignored, dynamic_array<RaycastHit2D>& results, float distance)
{
    if (Unusable(scene))
        return 0;
    SyncIfAsked();
    return CastAlong(scene, origin, direction, filter, ignored, results, distance);
}

int32_t PhysicsQuery2D::RaycastSegment(PhysicsScene2D* scene, const b2Vector& start, const b2Vector& end, const ContactFilter2D& filter,
                                       const Collider2D* ignored, bool startInColliders, dynamic_array<RaycastHit2D>& results)
{
    if (Unusable(scene))
        return 0;
    SyncIfAsked();
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    return RunRaycast(*scene, start, end, normalized, ignored, startInColliders, results);
}

int32_t PhysicsQuery2D::OverlapPoint(PhysicsScene2D* scene, const b2Vector& point, const ContactFilter2D& filter, const Collider2D* ignored,
                                     std::vector<Collider2D*>& results)
{
    SyncIfAsked();
    if (Unusable(scene))
        return 0;
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    const size_t first = results.size();
    OverlapPointQuery2D query(normalized, ignored, point, results);
    // A box of no size finds the shapes whose bounds include the point.
    scene->GetWorld()->QueryAttachments(&query, b2Bounds{point, point});
    // Sorts only what this call appended; entries the caller already had keep their places and
    // stay out of the returned count.
    std::sort(
        results.begin() + std::ptrdiff_t(first), results.end(), [](const Collider2D* a, const Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
    return int32_t(results.size() - first);
}

int32_t PhysicsQuery2D::CollectRayIntersections(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                                const Collider2D* ignored, dynamic_array<RaycastHit2D>& results, float distance)
{
    results.clear();
    SyncIfAsked();
    if (Unusable(scene))
        return 0;
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kInfiniteCastLength : distance;
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const float magnitude = Magnitude(direction);
    const Vector3f unit = magnitude > 0.0f ? direction / magnitude : Vector3f(0.0f, 0.0f, 0.0f);
    const float endDepth = origin.z + unit.z * length;
    // A ray that stays at its depth crosses no plane. A zero direction or zero distance also ends
    // here, before the scale, which divides by the distance, is used.
    if (std::fabs(origin.z - endDepth) <= kParallelTolerance)
        return 0;
    const b2Vector start(origin.x, origin.y);
    const b2Vector end(origin.x + unit.x * length, origin.y + unit.y * length);

    ContactFilter2D filter;
    filter.m_UseTriggers = QueriesHitTriggers();
    filter.m_UseLayerMask = true;
    filter.m_LayerMask = layerMask;
    filter.m_UseDepth = true;
    // A ray towards -z gives a reversed range here; RaycastSegment normalises the filter, which
    // swaps it.
    filter.m_MinDepth = origin.z;
    filter.m_MaxDepth = endDepth;
    filter.m_MinNormalAngle = 0.0f;
    filter.m_MaxNormalAngle = 360.0f;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Asks for start-inside hits regardless of the settings: a ray straight along z projects to a
    // single point, and the colliders containing that point are then its only candidates.
    if (RaycastSegment(scene, start, end, filter, ignored, true, hits) == 0)
        return 0;

    struct Candidate
    {
        RaycastHit2D hit;
        const Collider2D* collider;
        float depth;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(hits.size());
    for (const RaycastHit2D& hit : hits)
    {
        const Collider2D* collider = dynamic_cast<const Collider2D*>(FindRegisteredObject(hit.collider));
        // An ID that no longer leads to a collider gets depth 0 just so the sort has a value; the
        // loop below skips it.
        candidates.push_back(Candidate{hit, collider, collider != nullptr ? DepthOf(*collider) : 0.0f});
    }
    const bool forward = origin.z < endDepth;
    std::sort(candidates.begin(), candidates.end(), [forward](const Candidate& a, const Candidate& b) {
        return forward ? a.depth < b.depth : a.depth > b.depth;
    });
    const float s = forward ? 1.0f : -1.0f;
    for (const Candidate& candidate : candidates)
    {
        if (candidate.collider == nullptr)
            continue;
        // The plane z = depth, facing back along the ray.
        const float facing = s * unit.z;
        if (std::fabs(facing) <= kParallelTolerance)
            continue;
        // Distance along the ray to the plane. From z -10 towards +z with depth 5, t is -(-10 - 5)
        // / 1 = 15; from z 10 towards -z, s is -1 and t is -(-10 + 5) / 1 = 5.
        const float t = -(s * origin.z - s * candidate.depth) / facing;
        // A collider exactly at the origin's depth passes the inclusive depth range, but its t is
        // 0 and it is dropped here. NaN is dropped as well.
        if (!(t > 0.0f))
            continue;
        const b2Vector crossing(origin.x + unit.x * t, origin.y + unit.y * t);
        // The 2D cast only showed that the projection touches the shape somewhere; a slanted ray
        // may have left the outline by the time it reaches the plane.
        if (!ColliderContainsPoint(*candidate.collider, crossing))
            continue;
        // Centroid and normal stay those of the 2D cast, while point, distance and fraction are
        // replaced by the plane crossing's.
        RaycastHit2D hit = candidate.hit;
        hit.point = Vector2f(crossing.x, crossing.y);
        hit.distance = t;
        hit.fraction = scale * t;
        results.push_back(hit);
    }
    return int32_t(results.size());
}

int32_t PhysicsQuery2D::GetRayIntersection(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                           const Collider2D* ignored, RaycastHit2D* buffer, int32_t limit, float distance)
{
    if (limit <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    const int32_t count = std::min(limit, CollectRayIntersections(scene, origin, direction, layerMask, ignored, hits, distance));
    // The buffer needs room for min(limit, hits) entries; those past the returned count are left
    // untouched.
    std::copy(hits.begin(), hits.begin() + count, buffer);
    return count;
}

bool PhysicsQuery2D::ColliderContainsPoint(const Collider2D& collider, const b2Vector& point)
{
    // Syncs for itself because it is also called on its own, outside a scene query.
    SyncIfAsked();
    return collider.ContainsPoint(point);
}
