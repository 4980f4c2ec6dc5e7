#pragma once
// What the physics kit's units share: access to the objects' private state, error reports, the
// allocations through the foundation's allocator, the narrow phase and the scene's state.
#include <new>
#include <unordered_map>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsQueryTree.h"

namespace physx
{
// Reports through the foundation's error callback when the code is in its error level.
void KitReport(PxErrorCode::Enum code, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
#define KIT_INVALID(...) ::physx::KitReport(::physx::PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, __VA_ARGS__)
#define KIT_INVALID_OPERATION(...) ::physx::KitReport(::physx::PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__, __VA_ARGS__)

inline bool KitFinite(float value)
{
    return std::isfinite(value);
}

// A contact between two shapes: the point halfway between their surfaces, the normal from the
// second shape towards the first and the separation along it (negative when they overlap).
struct KitContact
{
    PxVec3 point;
    PxVec3 normal;
    float separation = 0;
};
constexpr int kKitMaxContacts = 4;

// Corners a flat convex polygon of the narrow phase holds at most: a triangle clipped by the six
// sides of a box.
constexpr int kKitMaxPolygon = 9;

// The support mapping of one convex solid in world space: a box or a scaled hull (a shape at a
// pose), a flat polygon (a triangle or the part of one) or a point.
struct KitSupport
{
    enum Kind
    {
        kBox,
        kHull,
        kPolygon,
        kPoint,
    };
    Kind kind = kPoint;
    PxTransform pose;
    PxVec3 half; // box
    const PxConvexMesh* hull = nullptr;
    // hull: the scale matrix M = R^T S R, applied as rotateInv(S * rotate(v))
    PxQuat scaleRotation;
    PxVec3 scale = PxVec3(1, 1, 1);
    PxVec3 corner[kKitMaxPolygon]; // polygon, world space, in turn; a point is corner[0]
    int corners = 0;

    PxVec3 Scaled(const PxVec3& v) const { return scaleRotation.rotateInv(scale.multiply(scaleRotation.rotate(v))); }
    // The point furthest along the direction.
    PxVec3 operator()(const PxVec3& worldDirection) const;
    // A point inside.
    PxVec3 Centre() const;
};
// Called as a hull is released: the narrow phase's placed hulls of the thread are known by the
// count of hulls released, as a later hull may take a released one's place in memory.
void KitHullReleased();
// A box or convex mesh shape at its world pose.
KitSupport KitShapeSupport(const PxShape& shape, const PxTransform& pose);
KitSupport KitTriangleSupport(const PxVec3& a, const PxVec3& b, const PxVec3& c);
KitSupport KitPolygonSupport(const PxVec3* corners, int count);
KitSupport KitPointSupport(const PxVec3& p);
KitSupport KitBoxSupport(const PxVec3& half, const PxTransform& pose);
// The distance between two convex solids by GJK, with the closest point of each; 0 when they
// overlap (the points are then the last estimate).
float KitGjkDistance(const KitSupport& a, const KitSupport& b, PxVec3& pointA, PxVec3& pointB);
// The triangles of a triangle-mesh shape at its world pose whose bounds may meet the world box.
void KitMeshTrianglesInBox(const PxShape& shape, const PxTransform& pose, const PxBounds3& worldBox, std::vector<PxU32>& out);
// A triangle of a triangle-mesh shape in world space, wound so that its normal keeps facing out
// under a mirroring scale.
void KitMeshTriangle(const PxShape& shape, const PxTransform& pose, PxU32 triangle, PxVec3 out[3]);

// The axis that last showed a pair of solids apart past the margin, kept by the pair and tried
// first at its next step: a face of either solid or an edge direction of each.
struct KitSeparatingAxis
{
    enum Kind : PxU8
    {
        kNone,
        kFaceA,
        kFaceB,
        kEdges,
    };
    Kind kind = kNone;
    bool swapped = false; // found with the second shape as the first solid
    PxU16 a = 0, b = 0;
};
// Contacts of two shapes closer than the margin (at most kKitMaxContacts); 0 when farther apart.
// With `axis`, a convex pair tries the axis it holds first and keeps the one that showed the shapes
// apart.
int KitCollide(const PxShape& shape0, const PxTransform& pose0, const PxShape& shape1, const PxTransform& pose1, float margin, KitContact* out,
               KitSeparatingAxis* axis = nullptr);
// The separation of a box at a pose from a box or convex shape (negative: how deep they overlap)
// by the contact routine's search of every face and edge axis.
float KitBoxSeparation(const PxVec3& half, const PxTransform& pose, const PxShape& shape, const PxTransform& shapePose);
// The convex pair's distance (negative: depth) and the normal from shape 1 towards shape 0 with the
// witness points on each, by GJK and EPA; false when the iteration found no answer.
bool KitConvexDistance(const PxShape& shape0, const PxTransform& pose0, const PxShape& shape1, const PxTransform& pose1, float& distance,
                       PxVec3& normal, PxVec3& point0, PxVec3& point1);
// The shape's box in the frame of its pose (shape pose already applied).
PxBounds3 KitShapeBounds(const PxShape& shape, const PxTransform& shapePose);
// A box or convex shape moved along unitDir from its pose against a box, convex or triangle-mesh
// target held still: the first touch within maxT (its distance, the point on the target and the
// normal from the target towards the moving shape); false when it stays clear. A shape that
// touches or overlaps at the start hits at distance 0.
bool KitSweepShape(const PxShape& moving, const PxTransform& pose, const PxShape& target, const PxTransform& targetPose, const PxVec3& unitDir,
                   float maxT, PxSweepHit& hit);

// The faces and edges of the hull of the points, every point kept as a vertex (those inside it on
// no face); false, with the points alone, when the points span no volume.
bool KitBuildHullTopology(const std::vector<PxVec3>& points, KitHullTopology& out);

struct KitAccess
{
    template<typename T, typename... Args>
    static T* Create(const char* typeName, Args&&... args)
    {
        void* memory = PxGetFoundation()->getAllocatorCallback().allocate(sizeof(T), typeName, __FILE__, __LINE__);
        if (memory == nullptr)
        {
            KitReport(PxErrorCode::eOUT_OF_MEMORY, __FILE__, __LINE__, "out of memory making a %s", typeName);
            return nullptr;
        }
        return new (memory) T(std::forward<Args>(args)...);
    }
    template<typename T>
    static void Destroy(T* object)
    {
        if (object == nullptr)
            return;
        object->~T();
        PxGetFoundation()->getAllocatorCallback().deallocate(object);
    }
    static PxFoundation* NewFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors);
    static PxPhysics* NewPhysics(PxFoundation& foundation, const PxTolerancesScale& scale);
    static PxScene* NewScene();
    static PxRigidDynamic* NewDynamic();
    static PxRigidStatic* NewStatic();
    static PxShape* NewShape();
    static PxMaterial* NewMaterial();
    static PxConvexMesh* NewConvexMesh();
    static PxTriangleMesh* NewTriangleMesh() { return Create<PxTriangleMesh>("PxTriangleMesh"); }
    static void SetTriangleMesh(PxTriangleMesh& mesh, std::vector<PxVec3> vertices, std::vector<PxU32> triangles, std::vector<PxU32> remap,
                                std::vector<PxTriangleMesh::Node> nodes, std::vector<PxU32> leaves)
    {
        mesh.m_Remap = std::move(remap);
        mesh.m_Vertices = std::move(vertices);
        mesh.m_Triangles = std::move(triangles);
        mesh.m_Nodes = std::move(nodes);
        mesh.m_Leaves = std::move(leaves);
    }

    static KitSceneState*& State(PxScene& scene) { return scene.m_State; }
    static const KitSceneState* State(const PxScene& scene) { return scene.m_State; }
    static void SetScene(PxActor& actor, PxScene* scene) { actor.m_Scene = scene; }
    static std::vector<PxShape*>& Shapes(PxRigidActor& actor) { return actor.m_Shapes; }
    static PxTransform& Pose(PxRigidActor& actor) { return actor.m_Pose; }
    static void SetActor(PxShape& shape, PxRigidActor* actor) { shape.m_Actor = actor; }
    static PxVec3 HalfExtents(const PxShape& shape) { return shape.m_HalfExtents; }
    static const PxConvexMesh* Convex(const PxShape& shape) { return shape.m_Convex; }
    // The scale of the shape's convex or triangle mesh.
    static const PxMeshScale& ConvexScale(const PxShape& shape) { return shape.m_ConvexScale; }
    static const PxTriangleMesh* TriangleMesh(const PxShape& shape) { return shape.m_TriangleMesh; }
    static std::vector<PxMaterial*>& Materials(PxPhysics& physics) { return physics.m_Materials; }
    static PxU32& SceneCount(PxPhysics& physics) { return physics.m_SceneCount; }
    static PxRigidDynamic& Body(PxRigidDynamic& body) { return body; }
    // A dynamic body's integration state.
    struct BodyFields
    {
        PxVec3 &linear, &angular, &force, &torque, &impulse, &angularImpulse;
        PxTransform& pose;
        bool& sleeping;
        float& wakeCounter;
    };
    static BodyFields Fields(PxRigidDynamic& b)
    {
        return {
            b.m_LinearVelocity, b.m_AngularVelocity, b.m_Force, b.m_Torque, b.m_Impulse, b.m_AngularImpulse, b.m_Pose, b.m_Sleeping, b.m_WakeCounter};
    }
    static bool& Resting(PxRigidDynamic& b) { return b.m_Resting; }
    static bool HasTarget(const PxRigidDynamic& b) { return b.m_HasTarget; }
    static void ClearTarget(PxRigidDynamic& b) { b.m_HasTarget = false; }
    static PxU32 Id(const PxShape& shape);
    static void SetHull(PxConvexMesh& mesh, KitHullTopology topology, const PxBounds3& bounds)
    {
        mesh.m_Topology = std::move(topology);
        mesh.m_Bounds = bounds;
    }
    static const KitHullTopology& Topology(const PxConvexMesh& mesh) { return mesh.m_Topology; }
};

// Scene hooks the actors and shapes call.
// True between the scene's simulate and fetchResults: actors and shapes keep their structure then.
bool KitSceneIsSimulating(const PxScene* scene);
// The shape leaves the simulation: its touching pairs are reported lost with the removed flag.
void KitSceneForgetShape(PxScene& scene, PxShape& shape, bool removed = true);
void KitSceneRefilterShape(PxScene& scene, PxShape& shape);
// A scene-query shape with its world pose and box.
struct KitQueryEntry
{
    PxRigidActor* actor;
    PxShape* shape;
    PxTransform pose;
    PxBounds3 bounds;
};
// Every change that moves, adds, removes or reshapes a shape (or steps a scene) calls this: the
// scenes' query entries are made again at their next query.
void KitTouchQueries();
// The scene-query shapes of a scene in actor order, their boxes and the tree over them.
struct KitQueryShapes
{
    std::vector<KitQueryEntry> entries;
    std::vector<PxBounds3> boxes; // the entries' boxes
    KitQueryTree tree;
};
// The scene's query shapes, made again when anything changed since.
const KitQueryShapes& KitSceneQueryShapes(const PxScene& scene);
} // namespace physx
