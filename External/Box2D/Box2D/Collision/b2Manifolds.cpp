/*
 * Builds contact manifolds for circle and polygon pairs and turns a finished manifold into a world
 * normal, points and separations. Each pair routine clears the point count first and sets it only
 * once a contact is found, so a reader must check the count before trusting other fields. Results
 * are stored in the shapes' local frames, and the manifold kind tells the world step which body's
 * pose applies to which field. Both polygon routines share one path: find the best face of each
 * polygon, choose the reference, clip the other's incident edge, and keep the points within the
 * combined radius. No state survives between calls.
 */
#include "External/Box2D/Box2D/Collision/b2Manifolds.h"
#include <cfloat>

namespace
{
b2Vector Unit(b2Vector v)
{
    v.Normalize();
    return v;
}

// Direction d as unit length, then its outward normal (d.y, −d.x).
b2Vector OutwardNormal(const b2Vector& d)
{
    // Only the quarter turn happens here; the length of d is kept, so d must already be a unit
    // vector.
    return b2Vector(d.y, -d.x);
}

// Index of the following vertex, wrapping at the end: with count 4, 3 gives 0.
int32_t Next(int32_t i, int32_t count)
{
    return i + 1 < count ? i + 1 : 0;
}

// Stores a point-to-point contact, each point in its own body's frame. The normal is left zero
// because b2BuildWorldContactPoints derives the direction from the two points.
void SetCirclesPoint(b2ContactManifold& manifold, const b2Vector& localPointA, const b2Vector& localPointB, b2FeatureKey key)
{
    manifold.m_Kind = b2ContactManifold::kCircles;
    manifold.m_LocalNormal = b2Vector(0.0f, 0.0f);
    manifold.m_LocalPoint = localPointA;
    manifold.m_PointCount = 1;
    manifold.m_Points[0].m_LocalPoint = localPointB;
    manifold.m_Points[0].m_Key = key;
}

// The face clipping both polygon routines share; rounded selects the unextended sides and the
// vertex fallback.
void CollidePolygons(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA, const b2PolygonShape& polygonB,
                     const b2Pose& poseB, bool rounded)
{
    manifold.m_PointCount = 0;
    const float radius = polygonA.m_Radius + polygonB.m_Radius;

    int32_t edgeA = 0;
    const float separationA = b2MaxSeparation(edgeA, polygonA, poseA, polygonB, poseB);
    // One face that holds the other polygon farther off than the combined radius is enough to rule
    // out contact.
    if (separationA > radius)
        return;
    int32_t edgeB = 0;
    const float separationB = b2MaxSeparation(edgeB, polygonB, poseB, polygonA, poseA);
    if (separationB > radius)
        return;

    // B's face must beat A's by the tolerance, so ties and near ties keep A as the reference. From
    // here on, polygon1 owns the reference face and polygon2 supplies the incident edge.
    const bool flip = separationB > separationA + b2_faceChoiceTolerance;
    const b2PolygonShape& polygon1 = flip ? polygonB : polygonA;
    const b2PolygonShape& polygon2 = flip ? polygonA : polygonB;
    const b2Pose& pose1 = flip ? poseB : poseA;
    const b2Pose& pose2 = flip ? poseA : poseB;
    const int32_t edge1 = flip ? edgeB : edgeA;
    manifold.m_Kind = flip ? b2ContactManifold::kFaceB : b2ContactManifold::kFaceA;

    b2ClipPoint incident[2];
    b2IncidentEdge(incident, polygon1, pose1, edge1, polygon2, pose2);

    const int32_t next1 = Next(edge1, polygon1.m_Count);
    const b2Vector v11 = polygon1.m_Vertices[edge1];
    const b2Vector v12 = polygon1.m_Vertices[next1];
    const b2Vector localTangent = Unit(v12 - v11);
    const b2Vector localNormal = OutwardNormal(localTangent);
    // Any point on the face would define the plane; the midpoint is stored.
    const b2Vector planePoint = 0.5f * (v11 + v12);
    const b2Vector tangent = b2Mul(pose1.q, localTangent);
    const b2Vector normal = OutwardNormal(tangent);
    const b2Vector w11 = b2Mul(pose1, v11);
    const b2Vector w12 = b2Mul(pose1, v12);

    const float frontOffset = b2Dot(normal, w11);
    // For a reference face spanning 0 to 2 along its tangent and a radius of 0.02, the plain
    // routine keeps points from -0.02 to 2.02. The rounded one keeps 0 to 2 and leaves what lies
    // past the ends to the vertex fallback.
    const float sideReach = rounded ? 0.0f : radius;
    // The first side plane faces along -tangent, hence the negated projection; the reach pushes
    // both planes outwards.
    const float sideOffset1 = -b2Dot(tangent, w11) + sideReach;
    const float sideOffset2 = b2Dot(tangent, w12) + sideReach;

    b2ClipPoint clip1[2];
    b2ClipPoint clip2[2];
    bool clipped = b2ClipSegment(clip1, incident, -tangent, sideOffset1, edge1) >= 2;
    // The second clip reads both points of clip1, so it may run only when the first one produced
    // two.
    if (clipped)
        clipped = b2ClipSegment(clip2, clip1, tangent, sideOffset2, next1) >= 2;
    // Plain polygons have no contact once clipping fails, while rounded ones may still touch at
    // their corners.
    if (!clipped && !rounded)
        return;

    int32_t count = 0;
    if (clipped)
    {
        manifold.m_LocalNormal = localNormal;
        manifold.m_LocalPoint = planePoint;
        for (const b2ClipPoint& clip : clip2)
        {
            if (b2Dot(normal, clip.m_Point) - frontOffset > radius)
                continue;
            b2ContactManifoldPoint& point = manifold.m_Points[count++];
            // The clipped point lies on the incident polygon, so it goes into that polygon's
            // frame; the plane above is in the reference polygon's.
            point.m_LocalPoint = b2MulT(pose2, clip.m_Point);
            point.m_Key = flip ? clip.m_Key.Exchanged() : clip.m_Key;
        }
        manifold.m_PointCount = count;
    }
    // The fallback runs only for rounded polygons that kept no clipped point. It overwrites the
    // kind, normal and plane point set so far.
    if (count > 0 || !rounded)
        return;

    // Vertex fallback: the nearest pair of an incident end and a reference end.
    const auto closest = [&](const b2Vector& end, float& distance) {
        // Compares only the two ends of the incident edge, not its interior; a tie goes to the
        // second end.
        const float d0 = b2DistanceSquared(incident[0].m_Point, end);
        const float d1 = b2DistanceSquared(incident[1].m_Point, end);
        distance = d1 <= d0 ? d1 : d0;
        return d1 <= d0 ? incident[1].m_Point : incident[0].m_Point;
    };
    float distance11 = 0.0f;
    float distance12 = 0.0f;
    const b2Vector near11 = closest(w11, distance11);
    const b2Vector near12 = closest(w12, distance12);
    const bool first = distance11 < distance12;
    const b2Vector reference = first ? w11 : w12;
    const b2Vector incidentPoint = first ? near11 : near12;
    if ((first ? distance11 : distance12) > radius * radius)
    {
        manifold.m_PointCount = 0;
        return;
    }
    // Undoes the reference swap, so that each point is stored in the frame of the polygon it lies
    // on.
    const b2Vector onA = flip ? incidentPoint : reference;
    const b2Vector onB = flip ? reference : incidentPoint;
    SetCirclesPoint(manifold, b2MulT(poseA, onA), b2MulT(poseB, onB), b2FeatureKey{0, 0, 0, 0});
}
}

// For each face of polygon1, takes the vertex of polygon2 lying deepest behind it, then returns
// the largest of those values and its face. Negative means overlap on every face. For two boxes of
// half-width 1 with centres 1.5 apart along x, the facing side gives -0.5, the top and bottom -2
// and the far side -3.5, so the result is -0.5.
float b2MaxSeparation(int32_t& face, const b2PolygonShape& polygon1, const b2Pose& pose1, const b2PolygonShape& polygon2, const b2Pose& pose2)
{
    // Moves polygon1 into polygon2's frame, so the inner loop can use polygon2's vertices as they
    // are.
    const b2Pose relative = b2RelativePose(pose2, pose1);
    int32_t best = 0;
    float bestSeparation = -FLT_MAX;
    for (int32_t i = 0; i < polygon1.m_Count; ++i)
    {
        const b2Vector n = b2Mul(relative.q, polygon1.m_Normals[i]);
        const b2Vector v = b2Mul(relative, polygon1.m_Vertices[i]);
        float separation = FLT_MAX;
        for (int32_t j = 0; j < polygon2.m_Count; ++j)
        {
            const float s = b2Dot(n, polygon2.m_Vertices[j] - v);
            if (s < separation)
                separation = s;
        }
        if (i == 0 || separation > bestSeparation)
        {
            bestSeparation = separation;
            best = i;
        }
    }
    face = best;
    return bestSeparation;
}

// Picks the edge of polygon2 that most directly opposes the reference face. The comparison runs in
// polygon2's frame, but both ends are returned in world coordinates, as the clipping in
// CollidePolygons expects.
void b2IncidentEdge(b2ClipPoint out[2], const b2PolygonShape& polygon1, const b2Pose& pose1, int32_t face, const b2PolygonShape& polygon2,
                    const b2Pose& pose2)
{
    const b2Vector normal1 = b2MulT(pose2.q, b2Mul(pose1.q, polygon1.m_Normals[face]));
    int32_t index = 0;
    float minDot = FLT_MAX;
    for (int32_t i = 0; i < polygon2.m_Count; ++i)
    {
        const float dot = b2Dot(normal1, polygon2.m_Normals[i]);
        // On equal dot products the later edge wins, so changing the comparison would change which
        // edge and keys are reported.
        if (dot <= minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    const int32_t i1 = index;
    const int32_t i2 = Next(i1, polygon2.m_Count);
    out[0].m_Point = b2Mul(pose2, polygon2.m_Vertices[i1]);
    out[0].m_Key = b2FeatureKey{uint8_t(face), uint8_t(i1), b2FeatureKey::kFace, b2FeatureKey::kVertex};
    out[1].m_Point = b2Mul(pose2, polygon2.m_Vertices[i2]);
    out[1].m_Key = b2FeatureKey{uint8_t(face), uint8_t(i2), b2FeatureKey::kFace, b2FeatureKey::kVertex};
}

// Keeps the part of the segment where dot(normal, p) <= offset and returns how many points were
// written. With normal (1, 0), offset 2 and ends at x = 1 and x = 3, the distances are -1 and 1,
// the interpolation is 0.5, and the result is x = 1 and x = 2.
int32_t b2ClipSegment(b2ClipPoint out[2], const b2ClipPoint in[2], const b2Vector& normal, float offset, int32_t vertexIndex)
{
    int32_t count = 0;
    const float d0 = b2Dot(normal, in[0].m_Point) - offset;
    const float d1 = b2Dot(normal, in[1].m_Point) - offset;
    if (d0 <= 0.0f)
        out[count++] = in[0];
    if (d1 <= 0.0f)
        out[count++] = in[1];
    // Strictly opposite signs mean exactly one end was kept above, so the crossing point fits as
    // the second entry. An end exactly on the plane is kept as it is and makes no crossing.
    if (d0 * d1 < 0.0f)
    {
        const float interpolation = d0 / (d0 - d1);
        out[count].m_Point = in[0].m_Point + interpolation * (in[1].m_Point - in[0].m_Point);
        // The new point is keyed by the reference vertex that cut it and by in[0]'s B index,
        // whichever end was cut off.
        out[count].m_Key = b2FeatureKey{uint8_t(vertexIndex), in[0].m_Key.m_IndexB, b2FeatureKey::kVertex, b2FeatureKey::kFace};
        ++count;
    }
    return count;
}

void b2ManifoldCircleCircle(b2ContactManifold& manifold, const b2CircleShape& circleA, const b2Pose& poseA, const b2CircleShape& circleB,
                            const b2Pose& poseB)
{
    manifold.m_PointCount = 0;
    const b2Vector pA = b2Mul(poseA, circleA.m_Centre);
    const b2Vector pB = b2Mul(poseB, circleB.m_Centre);
    const float radius = circleA.m_Radius + circleB.m_Radius;
    // Squared values avoid a square root; circles that just touch count as a contact.
    if (b2DistanceSquared(pA, pB) > radius * radius)
        return;
    SetCirclesPoint(manifold, circleA.m_Centre, circleB.m_Centre, b2FeatureKey{0, 0, 0, 0});
}

void b2ManifoldPolygonCircle(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA, const b2CircleShape& circleB,
                             const b2Pose& poseB)
{
    manifold.m_PointCount = 0;
    const b2Vector c = b2MulT(poseA, b2Mul(poseB, circleB.m_Centre));
    const float radius = polygonA.m_Radius + circleB.m_Radius;

    int32_t side = 0;
    float separation = -FLT_MAX;
    for (int32_t i = 0; i < polygonA.m_Count; ++i)
    {
        const float s = b2Dot(polygonA.m_Normals[i], c - polygonA.m_Vertices[i]);
        // One face beyond the combined radius ends the search. Otherwise the face with the largest
        // separation is the one nearest the centre.
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            side = i;
        }
    }
    const b2Vector v1 = polygonA.m_Vertices[side];
    const b2Vector v2 = polygonA.m_Vertices[Next(side, polygonA.m_Count)];

    manifold.m_Kind = b2ContactManifold::kFaceA;
    // The centre is inside the polygon or practically on its boundary, so the nearest face decides
    // and the corner tests are skipped.
    if (separation < b2_epsilon)
    {
        manifold.m_LocalNormal = polygonA.m_Normals[side];
        manifold.m_LocalPoint = 0.5f * (v1 + v2);
    }
    else
    {
        // u1 <= 0 puts the centre before v1 and u2 <= 0 puts it past v2; between them the face
        // itself is nearest.
        const float u1 = b2Dot(c - v1, v2 - v1);
        const float u2 = b2Dot(c - v2, v1 - v2);
        if (u1 <= 0.0f || u2 <= 0.0f)
        {
            const b2Vector vertex = u1 <= 0.0f ? v1 : v2;
            // Near a corner the face distance understates the gap. With radius 1, a centre 0.8
            // above the face and 0.8 past its end passes the face test, but its squared corner
            // distance of 1.28 exceeds 1.
            if (b2DistanceSquared(c, vertex) > radius * radius)
                return;
            manifold.m_LocalNormal = Unit(c - vertex);
            manifold.m_LocalPoint = vertex;
        }
        else
        {
            const b2Vector middle = 0.5f * (v1 + v2);
            if (b2Dot(c - middle, polygonA.m_Normals[side]) > radius)
                return;
            manifold.m_LocalNormal = polygonA.m_Normals[side];
            manifold.m_LocalPoint = middle;
        }
    }
    manifold.m_PointCount = 1;
    manifold.m_Points[0].m_LocalPoint = circleB.m_Centre;
    manifold.m_Points[0].m_Key = b2FeatureKey{0, 0, 0, 0};
}

void b2ManifoldPolygonPolygon(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA, const b2PolygonShape& polygonB,
                              const b2Pose& poseB)
{
    CollidePolygons(manifold, polygonA, poseA, polygonB, poseB, false);
}

void b2ManifoldRoundedPolygons(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA, const b2PolygonShape& polygonB,
                               const b2Pose& poseB)
{
    CollidePolygons(manifold, polygonA, poseA, polygonB, poseB, true);
}

// Recomputes the contact from the stored local data and the poses passed in. The normal points
// from A to B for all kinds, and negative separations mean overlap. With no points the output is
// left untouched.
void b2BuildWorldContactPoints(b2WorldContactPoints& points, const b2ContactManifold& manifold, const b2Pose& poseA, float radiusA,
                               const b2Pose& poseB, float radiusB)
{
    if (manifold.m_PointCount == 0)
        return;
    switch (manifold.m_Kind)
    {
        case b2ContactManifold::kCircles:
        {
            // Fallback direction for centres that coincide, where no direction can be derived.
            b2Vector normal(1.0f, 0.0f);
            const b2Vector pA = b2Mul(poseA, manifold.m_LocalPoint);
            const b2Vector pB = b2Mul(poseB, manifold.m_Points[0].m_LocalPoint);
            if (b2DistanceSquared(pA, pB) > b2_epsilonSquared)
                normal = Unit(pB - pA);
            // Points on the two surfaces facing each other. Centres at (0, 0) and (3, 0) with
            // radii of 1 give (1, 0) and (2, 0), so the contact point is (1.5, 0) and the
            // separation 1.
            const b2Vector cA = pA + radiusA * normal;
            const b2Vector cB = pB - radiusB * normal;
            points.m_Normal = normal;
            points.m_Points[0] = 0.5f * (cA + cB);
            points.m_Separations[0] = b2Dot(cB - cA, normal);
            break;
        }
        case b2ContactManifold::kFaceA:
        {
            const b2Vector normal = b2Mul(poseA.q, manifold.m_LocalNormal);
            const b2Vector planePoint = b2Mul(poseA, manifold.m_LocalPoint);
            for (int32_t i = 0; i < manifold.m_PointCount; ++i)
            {
                const b2Vector q = b2Mul(poseB, manifold.m_Points[i].m_LocalPoint);
                // Slides q along the normal onto A's plane and then out by radiusA. With the plane
                // at y = 0, normal (0, 1), q at height 0.05 and both radii 0.1, cA is at 0.1 and
                // cB at -0.05, so the separation is -0.15.
                const b2Vector cA = q + (radiusA - b2Dot(q - planePoint, normal)) * normal;
                const b2Vector cB = q - radiusB * normal;
                points.m_Points[i] = 0.5f * (cA + cB);
                points.m_Separations[i] = b2Dot(cB - cA, normal);
            }
            points.m_Normal = normal;
            break;
        }
        case b2ContactManifold::kFaceB:
        {
            // Same construction with the roles exchanged: the plane belongs to B and the stored
            // points are local to A.
            const b2Vector normal = b2Mul(poseB.q, manifold.m_LocalNormal);
            const b2Vector planePoint = b2Mul(poseB, manifold.m_LocalPoint);
            for (int32_t i = 0; i < manifold.m_PointCount; ++i)
            {
                const b2Vector q = b2Mul(poseA, manifold.m_Points[i].m_LocalPoint);
                const b2Vector cB = q + (radiusB - b2Dot(q - planePoint, normal)) * normal;
                const b2Vector cA = q - radiusA * normal;
                points.m_Points[i] = 0.5f * (cA + cB);
                points.m_Separations[i] = b2Dot(cA - cB, normal);
            }
            // Negated only after the loop, which needs B's own outward normal; the reported one
            // must run from A to B.
            points.m_Normal = -normal;
            break;
        }
        default: break;
    }
}
