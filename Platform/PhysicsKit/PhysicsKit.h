#pragma once
// The physics kit: our own rigid-body simulation under the engine's 3D physics module. A foundation
// carries the allocator and error callbacks; the physics object makes scenes, actors (dynamic and
// static rigid bodies), shapes (boxes, convex point hulls and static triangle meshes) and
// materials. Scenes answer raycasts, sweeps and overlaps through a filter callback. A scene's step runs as
// one task handed to the CPU dispatcher the engine supplies; the results (poses, velocities, sleep
// states) and the reports (contact pairs, trigger pairs, broken constraints) reach the engine on
// the thread that fetches them.
//
// A step: gravity, forces and damping integrate velocities (semi-implicit Euler, v <- v / (1 + h d)
// for damping d); a sweep over fattened boxes finds new shape pairs, which the scene's filter shader
// accepts, suppresses or marks as trigger pairs; box-box pairs are separated by the 15 axes of the
// separating-axis test and their contacts clipped from the reference face, any pair with a convex
// hull goes through GJK distance and EPA depth, a box or hull against a triangle mesh is tested
// triangle by triangle (the face axis, then GJK and EPA, the face's covered corners as contacts); a sequential-impulse solver with friction,
// restitution and warm starting runs each actor's own iteration counts (position iterations with
// a depth correction, then velocity iterations without it); bodies whose energy stays under their
// sleep threshold for their wake counter fall asleep as an island. Fast bodies get speculative
// contacts over their swept boxes; in a scene with eENABLE_CCD a body flagged eENABLE_CCD is also
// swept against the shapes of its pairs whose filter asks for eDETECT_CCD_CONTACT, and stops (or
// bounces) at the first touch.
//
// Invalid input (a non-finite or negative size, a NaN pose, mass or step) is refused: the call
// reports PxErrorCode::eINVALID_PARAMETER through the foundation's error callback, answers false or
// null and changes nothing. The kit never logs otherwise.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKitMath.h"

namespace physx
{
constexpr PxU32 PX_PHYSICS_VERSION = 0x03040200;
constexpr PxU32 PX_FOUNDATION_VERSION = 0x01000000;

struct PxErrorCode
{
    enum Enum : int
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
        eMASK_ALL = -1,
    };
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

// What a kit does when one of its checks fails: ignore set to true silences that check from then on.
class PxAssertHandler
{
public:
    virtual ~PxAssertHandler() = default;
    virtual void operator()(const char* expression, const char* file, int line, bool& ignore) = 0;
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // Memory aligned to 16 bytes, or null.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

// One per process at a time. The kit's objects are allocated through its allocator; its error
// callback hears every code in the error level (all by default).
class PxFoundation
{
public:
    void release();
    void setErrorLevel(PxErrorCode::Enum mask) { m_ErrorLevel = mask; }
    PxErrorCode::Enum getErrorLevel() const { return m_ErrorLevel; }
    PxErrorCallback& getErrorCallback() const { return *m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() const { return *m_Allocator; }

private:
    friend struct KitAccess;
    PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors)
        : m_Allocator(&allocator)
        , m_Errors(&errors)
    {
    }
    PxAllocatorCallback* m_Allocator;
    PxErrorCallback* m_Errors;
    PxErrorCode::Enum m_ErrorLevel = PxErrorCode::eMASK_ALL;
};

// Null (and an error) for another version word or while a foundation exists.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors);
// The live foundation, or null.
PxFoundation* PxGetFoundation();

struct PxTolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
    bool isValid() const { return length > 0 && mass > 0 && speed > 0 && std::isfinite(length + mass + speed); }
};

// ---- tasks and the dispatcher

class PxTaskManager;

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    // Called by the dispatcher after run.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return m_TaskManager; }

protected:
    PxTaskManager* m_TaskManager = nullptr;
};

// The engine runs the kit's tasks: submitTask hands one over (to run once, then release).
class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

// Hands a scene's ready tasks to its dispatcher, or runs them on the calling thread without one.
class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher)
        : m_Dispatcher(dispatcher)
    {
    }
    PxCpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }
    void submit(PxBaseTask& task);

private:
    PxCpuDispatcher* m_Dispatcher;
};

// A task that is submitted when its last reference goes; setContinuation gives it the one
// reference of its start. Its continuation (optional) loses a reference when it is released.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& manager, PxBaseTask* continuation)
    {
        m_TaskManager = &manager;
        m_Continuation = continuation;
        if (continuation)
            continuation->addReference();
        m_References.store(1);
    }
    void addReference() override { m_References.fetch_add(1); }
    void removeReference() override
    {
        if (m_References.fetch_sub(1) == 1 && m_TaskManager)
            m_TaskManager->submit(*this);
    }
    PxI32 getReference() const override { return m_References.load(); }
    void release() override
    {
        if (m_Continuation)
            m_Continuation->removeReference();
    }

protected:
    PxBaseTask* m_Continuation = nullptr;
    std::atomic<PxI32> m_References{0};
};

// ---- geometry, materials, filter data

struct PxGeometryType
{
    enum Enum
    {
        eSPHERE = 0,
        ePLANE,
        eCAPSULE,
        eBOX,
        eCONVEXMESH,
        eTRIANGLEMESH,
        eHEIGHTFIELD,
        eINVALID = -1,
    };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return m_Type; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type)
        : m_Type(type)
    {
    }
    PxGeometryType::Enum m_Type;
};

// The largest coordinate of cooked or scaled mesh points and the largest box half extent the kit takes: its
// collisions and queries compute with squared lengths and cross products of such values, which
// beyond it overflow (a contact with such a box would carry infinities into the bodies it meets).
constexpr float PX_MAX_EXTENT = 1e18f;

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry()
        : PxGeometry(PxGeometryType::eBOX)
    {
    }
    explicit PxBoxGeometry(const PxVec3& halfExtentsIn)
        : PxGeometry(PxGeometryType::eBOX)
        , halfExtents(halfExtentsIn)
    {
    }
    // Half extents each greater than zero and at most PX_MAX_EXTENT.
    bool isValid() const
    {
        return halfExtents.isFinite() && halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0 && halfExtents.x <= PX_MAX_EXTENT &&
               halfExtents.y <= PX_MAX_EXTENT && halfExtents.z <= PX_MAX_EXTENT;
    }
    PxVec3 halfExtents;
};

struct PxConvexFlag
{
    enum Enum : PxU16
    {
        // The points are any cloud: cook their convex hull.
        eCOMPUTE_CONVEX = 2,
    };
};

struct PxConvexMeshDesc
{
    struct
    {
        PxU32 count = 0;
        PxU32 stride = sizeof(PxVec3);
        const void* data = nullptr;
    } points;
    PxU16 flags = 0;
    // The most hull vertices cooking keeps (4 to 255).
    PxU16 vertexLimit = 255;
};

struct PxConvexMeshCookingResult
{
    enum Enum
    {
        eSUCCESS = 0,
        // No four points span a volume.
        eZERO_AREA_TEST_FAILED = 1,
        // More than 256 hull polygons.
        ePOLYGONS_LIMIT_REACHED = 2,
        eFAILURE = 3,
    };
};

// A convex solid's faces and edges in its own frame, as the narrow phase reads them: each face's
// outward unit normal and its corners in turn (counter-clockwise seen from outside), the faces at
// each vertex, the vertices on some face, each edge once with its direction among the distinct
// directions, and a point inside.
struct KitHullTopology
{
    struct Edge
    {
        PxU16 from = 0, to = 0, direction = 0;
    };
    std::vector<PxVec3> vertices;
    std::vector<PxVec3> normals;
    std::vector<PxU16> faceStart; // a face's corners are faceCorners[faceStart[f] .. faceStart[f + 1])
    std::vector<PxU16> faceCorners;
    std::vector<PxU16> vertexStart; // a vertex's faces are vertexFaces[vertexStart[v] .. vertexStart[v + 1])
    std::vector<PxU16> vertexFaces;
    std::vector<PxU16> corners;
    std::vector<PxVec3> directions;
    std::vector<Edge> edges;
    PxVec3 centre;
    PxU32 FaceCount() const { return faceStart.empty() ? 0 : PxU32(faceStart.size() - 1); }
};

// The vertices of a convex hull; the shape is their convex hull, its faces found when it is made.
class PxConvexMesh
{
public:
    void release();
    PxU32 getNbVertices() const { return PxU32(m_Topology.vertices.size()); }
    const PxVec3* getVertices() const { return m_Topology.vertices.data(); }
    const PxBounds3& getLocalBounds() const { return m_Bounds; }

private:
    friend struct KitAccess;
    PxConvexMesh() = default;
    KitHullTopology m_Topology;
    PxBounds3 m_Bounds;
};

struct PxMeshFlag
{
    enum Enum : PxU16
    {
        // The triangles' winding is turned (their normals flipped).
        eFLIPNORMALS = 1,
    };
};

struct PxTriangleMeshDesc
{
    struct
    {
        PxU32 count = 0;
        PxU32 stride = sizeof(PxVec3);
        const void* data = nullptr;
    } points;
    // Three 32-bit vertex indices a triangle.
    struct
    {
        PxU32 count = 0;
        PxU32 stride = 3 * sizeof(PxU32);
        const void* data = nullptr;
    } triangles;
    PxU16 flags = 0;
};

// A static triangle mesh over a bounding-volume tree: triangles keep the order they were given in,
// less the repeats cooking dropped (the remap table gives each one's index as given), the tree's
// leaves list them.
class PxTriangleMesh
{
public:
    // A node of the tree: its bounds, then either its two children (at first and first + 1, both
    // after the node) or, when count is non-zero, count entries of the leaf list from first on.
    struct Node
    {
        PxBounds3 bounds;
        PxU32 first = 0;
        PxU32 count = 0;
    };

    void release();
    PxU32 getNbVertices() const { return PxU32(m_Vertices.size()); }
    const PxVec3* getVertices() const { return m_Vertices.data(); }
    PxU32 getNbTriangles() const { return PxU32(m_Triangles.size() / 3); }
    const PxU32* getTriangles() const { return m_Triangles.data(); }
    // The original index of each triangle.
    const PxU32* getTrianglesRemap() const { return m_Remap.data(); }
    const PxBounds3& getLocalBounds() const { return m_Nodes.front().bounds; }
    // Appends the triangles whose bounds meet the box, found through the tree.
    void overlapBounds(const PxBounds3& box, std::vector<PxU32>& out) const;

private:
    friend struct KitAccess;
    PxTriangleMesh() = default;
    std::vector<PxVec3> m_Vertices;
    std::vector<PxU32> m_Triangles;
    std::vector<PxU32> m_Remap;
    std::vector<Node> m_Nodes;
    std::vector<PxU32> m_Leaves;
};

// Scale of a mesh along axes turned by the rotation.
struct PxMeshScale
{
    PxVec3 scale = PxVec3(1, 1, 1);
    PxQuat rotation;
    PxMeshScale() = default;
    explicit PxMeshScale(const PxVec3& s)
        : scale(s)
    {
    }
    PxMeshScale(const PxVec3& s, const PxQuat& r)
        : scale(s)
        , rotation(r)
    {
    }
    bool isIdentity() const { return scale == PxVec3(1, 1, 1); }
    // A mesh vertex scaled.
    PxVec3 transform(const PxVec3& v) const { return rotation.rotateInv(scale.multiply(rotation.rotate(v))); }
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry()
        : PxGeometry(PxGeometryType::eCONVEXMESH)
    {
    }
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH)
        , scale(s)
        , convexMesh(mesh)
    {
    }
    // A mesh and a finite scale of no zero axis, its rotation a unit quaternion, that keeps every
    // vertex within PX_MAX_EXTENT of the origin on each axis.
    bool isValid() const;
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry()
        : PxGeometry(PxGeometryType::eTRIANGLEMESH)
    {
    }
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eTRIANGLEMESH)
        , scale(s)
        , triangleMesh(mesh)
    {
    }
    // A mesh and a finite scale of no zero axis, its rotation a unit quaternion, that keeps every
    // vertex within PX_MAX_EXTENT of the origin on each axis.
    bool isValid() const;
    PxMeshScale scale;
    PxTriangleMesh* triangleMesh = nullptr;
};

// A sphere about the pose's position: the shape of sphere sweeps and overlaps (shapes are never
// spheres).
class PxSphereGeometry : public PxGeometry
{
public:
    explicit PxSphereGeometry(float r = 0.0f)
        : PxGeometry(PxGeometryType::eSPHERE)
        , radius(r)
    {
    }
    // Finite and at least 0.
    bool isValid() const { return std::isfinite(radius) && radius >= 0; }
    float radius;
};

struct PxCombineMode
{
    enum Enum
    {
        eAVERAGE = 0,
        eMIN = 1,
        eMULTIPLY = 2,
        eMAX = 3,
    };
};

class PxMaterial
{
public:
    void release();
    // Frictions at least 0, restitution 0..1; other values are refused.
    bool setStaticFriction(float value);
    bool setDynamicFriction(float value);
    bool setRestitution(float value);
    float getStaticFriction() const { return m_StaticFriction; }
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getRestitution() const { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) { m_FrictionCombine = mode; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) { m_RestitutionCombine = mode; }
    PxCombineMode::Enum getFrictionCombineMode() const { return m_FrictionCombine; }
    PxCombineMode::Enum getRestitutionCombineMode() const { return m_RestitutionCombine; }
    void* userData = nullptr;

private:
    friend struct KitAccess;
    PxMaterial() = default;
    float m_StaticFriction = 0.5f, m_DynamicFriction = 0.5f, m_Restitution = 0.0f;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE, m_RestitutionCombine = PxCombineMode::eAVERAGE;
};

struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3)
        : word0(w0)
        , word1(w1)
        , word2(w2)
        , word3(w3)
    {
    }
};

struct PxShapeFlag
{
    enum Enum : PxU8
    {
        eSIMULATION_SHAPE = 1 << 0,
        eSCENE_QUERY_SHAPE = 1 << 1,
        eTRIGGER_SHAPE = 1 << 2,
        eVISUALIZATION = 1 << 3,
    };
};
typedef PxU8 PxShapeFlags;

class PxRigidActor;
class PxScene;

class PxShape
{
public:
    // Detaches the shape from its actor (if any) and frees it.
    void release();
    PxGeometryType::Enum getGeometryType() const { return m_Type; }
    bool getBoxGeometry(PxBoxGeometry& out) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const;
    // A geometry of the shape's own type; an invalid one is refused.
    bool setGeometry(const PxGeometry& geometry);
    bool setLocalPose(const PxTransform& pose);
    PxTransform getLocalPose() const { return m_LocalPose; }
    // The first material serves the shape.
    bool setMaterials(PxMaterial* const* materials, PxU16 count);
    PxU16 getNbMaterials() const { return m_Material ? 1 : 0; }
    PxMaterial* getMaterial() const { return m_Material; }
    // A shape is never both a trigger and a simulation shape: a flag change that would make it so
    // is refused.
    bool setFlag(PxShapeFlag::Enum flag, bool value);
    bool setFlags(PxShapeFlags flags);
    PxShapeFlags getFlags() const { return m_Flags; }
    // Takes effect for pairs found afterwards (or after the scene's resetFiltering).
    void setSimulationFilterData(const PxFilterData& data) { m_SimulationFilter = data; }
    PxFilterData getSimulationFilterData() const { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const { return m_QueryFilter; }
    // Contacts are made within contact offset; bodies rest at the rest offset (below it).
    bool setContactOffset(float offset);
    float getContactOffset() const { return m_ContactOffset; }
    bool setRestOffset(float offset);
    float getRestOffset() const { return m_RestOffset; }
    PxRigidActor* getActor() const { return m_Actor; }
    bool isExclusive() const { return true; }
    void* userData = nullptr;

private:
    friend struct KitAccess;
    PxShape() = default;
    PxGeometryType::Enum m_Type = PxGeometryType::eBOX;
    PxVec3 m_HalfExtents;
    PxConvexMesh* m_Convex = nullptr;
    PxMeshScale m_ConvexScale;
    PxTriangleMesh* m_TriangleMesh = nullptr;
    PxTransform m_LocalPose;
    PxMaterial* m_Material = nullptr;
    PxShapeFlags m_Flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;
    PxFilterData m_SimulationFilter, m_QueryFilter;
    float m_ContactOffset = 0.02f, m_RestOffset = 0.0f;
    PxRigidActor* m_Actor = nullptr;
    PxU32 m_Id = 0; // creation order: pairs are kept and solved in it
};

// ---- actors

struct PxActorType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
    };
};

struct PxActorFlag
{
    enum Enum : PxU8
    {
        eVISUALIZATION = 1 << 0,
        eDISABLE_GRAVITY = 1 << 1,
        eSEND_SLEEP_NOTIFIES = 1 << 2,
        eDISABLE_SIMULATION = 1 << 3,
    };
};

struct PxRigidBodyFlag
{
    enum Enum : PxU8
    {
        eKINEMATIC = 1 << 0,
        eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 1 << 1,
        eENABLE_CCD = 1 << 2,
        eENABLE_CCD_FRICTION = 1 << 3,
        eENABLE_POSE_INTEGRATION_PREVIEW = 1 << 4,
        eENABLE_SPECULATIVE_CCD = 1 << 5,
    };
};

struct PxForceMode
{
    enum Enum
    {
        eFORCE = 0,
        eIMPULSE = 1,
        eVELOCITY_CHANGE = 2,
        eACCELERATION = 3,
    };
};

struct KitBodyState;

class PxActor
{
public:
    virtual ~PxActor() = default;
    // Removes the actor from its scene, releases its shapes and frees it.
    void release();
    PxActorType::Enum getType() const { return m_Type; }
    PxScene* getScene() const { return m_Scene; }
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxU8 getActorFlags() const { return m_ActorFlags; }
    void* userData = nullptr;

protected:
    friend struct KitAccess;
    explicit PxActor(PxActorType::Enum type)
        : m_Type(type)
    {
    }
    PxActorType::Enum m_Type;
    PxScene* m_Scene = nullptr;
    PxU8 m_ActorFlags = PxActorFlag::eVISUALIZATION;
};

class PxRigidActor : public PxActor
{
public:
    PxTransform getGlobalPose() const { return m_Pose; }
    // Refused unless the pose is valid. Wakes a dynamic body when autowake is set.
    bool setGlobalPose(const PxTransform& pose, bool autowake = true);
    // The shape must belong to no actor.
    bool attachShape(PxShape& shape);
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);
    PxU32 getNbShapes() const { return PxU32(m_Shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

protected:
    friend struct KitAccess;
    using PxActor::PxActor;
    PxTransform m_Pose;
    std::vector<PxShape*> m_Shapes;
};

class PxRigidStatic : public PxRigidActor
{
private:
    friend struct KitAccess;
    PxRigidStatic()
        : PxRigidActor(PxActorType::eRIGID_STATIC)
    {
    }
};

class PxRigidDynamic : public PxRigidActor
{
public:
    // Mass greater than zero and finite (refused otherwise); the inertia tensor in the mass frame
    // (the centre-of-mass pose), each component at least zero (zero: no turning about that axis).
    bool setMass(float mass);
    float getMass() const { return m_Mass; }
    float getInvMass() const { return m_InvMass; }
    bool setMassSpaceInertiaTensor(const PxVec3& inertia);
    PxVec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    bool setCMassLocalPose(const PxTransform& pose);
    PxTransform getCMassLocalPose() const { return m_CMassLocalPose; }
    bool setLinearDamping(float damping);
    float getLinearDamping() const { return m_LinearDamping; }
    bool setAngularDamping(float damping);
    float getAngularDamping() const { return m_AngularDamping; }
    bool setLinearVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getLinearVelocity() const { return m_LinearVelocity; }
    bool setAngularVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getAngularVelocity() const { return m_AngularVelocity; }
    bool setMaxAngularVelocity(float value);
    float getMaxAngularVelocity() const { return m_MaxAngularVelocity; }
    bool setMaxDepenetrationVelocity(float value);
    float getMaxDepenetrationVelocity() const { return m_MaxDepenetrationVelocity; }
    // A force, impulse, velocity change or acceleration through the centre of mass, applied in the
    // next step (refused on a kinematic body, or when not finite).
    bool addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    bool addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void clearForce();
    void clearTorque();
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    PxU8 getRigidBodyFlags() const { return m_BodyFlags; }
    // Kinematic bodies only: the pose the body reaches at the end of the next step.
    bool setKinematicTarget(const PxTransform& target);
    bool getKinematicTarget(PxTransform& target) const;
    bool isSleeping() const { return m_Sleeping; }
    void wakeUp();
    void putToSleep();
    // Seconds of low energy before the body may sleep (0.4 by default).
    bool setWakeCounter(float seconds);
    float getWakeCounter() const { return m_WakeCounter; }
    // Mass-normalised kinetic energy under which the body counts as resting.
    bool setSleepThreshold(float threshold);
    float getSleepThreshold() const { return m_SleepThreshold; }
    // Position iterations 1..255, velocity iterations 0..255.
    bool setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations = 1);
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const
    {
        positionIterations = m_PositionIterations;
        velocityIterations = m_VelocityIterations;
    }

private:
    friend struct KitAccess;
    PxRigidDynamic()
        : PxRigidActor(PxActorType::eRIGID_DYNAMIC)
    {
    }
    float m_Mass = 1.0f, m_InvMass = 1.0f;
    PxVec3 m_Inertia = PxVec3(1, 1, 1);
    PxTransform m_CMassLocalPose;
    float m_LinearDamping = 0.0f, m_AngularDamping = 0.05f;
    PxVec3 m_LinearVelocity, m_AngularVelocity;
    float m_MaxAngularVelocity = 7.0f, m_MaxDepenetrationVelocity = 1e32f;
    PxVec3 m_Force, m_Torque;           // accelerations of the next step
    PxVec3 m_Impulse, m_AngularImpulse; // velocity changes of the next step
    PxU8 m_BodyFlags = 0;
    bool m_HasTarget = false;
    PxTransform m_Target;
    bool m_Sleeping = false;
    // Below its sleep threshold at its last step (or asleep): it wakes no sleeping body it touches.
    bool m_Resting = false;
    float m_WakeCounter = 0.4f;
    float m_SleepThreshold = 5e-5f * 10.0f * 10.0f;
    PxU32 m_PositionIterations = 4, m_VelocityIterations = 1;
};

// ---- the filter shader and the reports

typedef PxU32 PxFilterObjectAttributes;
struct PxFilterObjectFlag
{
    enum Enum : PxU32
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
        eKINEMATIC = 1 << 4,
        eTRIGGER = 1 << 5,
    };
};

struct PxFilterFlag
{
    enum Enum : PxU16
    {
        eKILL = 1 << 0,
        eSUPPRESS = 1 << 1,
        eCALLBACK = 1 << 2,
        eDEFAULT = 0,
    };
};
typedef PxU16 PxFilterFlags;

struct PxPairFlag
{
    enum Enum : PxU32
    {
        eSOLVE_CONTACT = 1 << 0,
        eMODIFY_CONTACTS = 1 << 1,
        eNOTIFY_TOUCH_FOUND = 1 << 2,
        eNOTIFY_TOUCH_PERSISTS = 1 << 3,
        eNOTIFY_TOUCH_LOST = 1 << 4,
        eNOTIFY_TOUCH_CCD = 1 << 5,
        eNOTIFY_CONTACT_POINTS = 1 << 9,
        eDETECT_DISCRETE_CONTACT = 1 << 10,
        eDETECT_CCD_CONTACT = 1 << 11,
    };
};
typedef PxU32 PxPairFlags;

// Called for every new pair of shapes with their actors' attributes and simulation filter data;
// eKILL or eSUPPRESS drops the pair until it separates (or the filtering is reset), otherwise the
// pair flags say what the kit does with it.
typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1, PxPairFlags& pairFlags,
                                                  const void* constantBlock, PxU32 constantBlockSize);

struct PxContactPairPoint
{
    PxVec3 position;
    float separation = 0;
    PxVec3 normal; // from the second shape towards the first
    PxU32 internalFaceIndex0 = 0xFFFFFFFF;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0xFFFFFFFF;
};

struct PxContactPairFlag
{
    enum Enum : PxU16
    {
        eREMOVED_SHAPE_0 = 1 << 0,
        eREMOVED_SHAPE_1 = 1 << 1,
        eACTOR_PAIR_HAS_FIRST_TOUCH = 1 << 2,
        eACTOR_PAIR_LOST_TOUCH = 1 << 3,
        eINTERNAL_HAS_IMPULSES = 1 << 4,
    };
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    // The pair's contact points (valid during the report), read through extractContacts.
    const PxContactPairPoint* contactPoints = nullptr;
    PxU32 contactCount = 0;
    PxU16 flags = 0;  // PxContactPairFlag
    PxU32 events = 0; // the PxPairFlag touch bits that happened
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;
};

struct PxContactPairHeaderFlag
{
    enum Enum : PxU16
    {
        eREMOVED_ACTOR_0 = 1 << 1,
        eREMOVED_ACTOR_1 = 1 << 2,
    };
};

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU16 flags = 0;
};

struct PxTriggerPairFlag
{
    enum Enum : PxU8
    {
        eREMOVED_SHAPE_TRIGGER = 1 << 0,
        eREMOVED_SHAPE_OTHER = 1 << 1,
    };
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND; // found or lost
    PxU8 flags = 0;                                            // PxTriggerPairFlag
};

class PxConstraint;
struct PxConstraintInfo
{
    PxConstraint* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual void onAdvance(const PxRigidActor* const* bodyBuffer, const PxTransform* poseBuffer, PxU32 count) = 0;
};

// ---- scenes

struct PxSceneFlag
{
    enum Enum : PxU32
    {
        eENABLE_CCD = 1 << 2,
        eENABLE_ADAPTIVE_FORCE = 1 << 4,
        eENABLE_KINEMATIC_STATIC_PAIRS = 1 << 5,
        eENABLE_KINEMATIC_PAIRS = 1 << 6,
        eENABLE_PCM = 1 << 9,
        eDEPRECATED_TRIGGER_TRIGGER_REPORTS = 1 << 16,
        eENABLE_ENHANCED_DETERMINISM = 1 << 20,
    };
};

struct PxFrictionType
{
    enum Enum
    {
        ePATCH = 0,
        eONE_DIRECTIONAL = 1,
        eTWO_DIRECTIONAL = 2,
    };
};

struct PxBroadPhaseType
{
    enum Enum
    {
        eSAP = 0,
        eMBP = 1,
    };
};

PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0, PxFilterObjectAttributes attributes1,
                                              PxFilterData filterData1, PxPairFlags& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale)
        : bounceThresholdVelocity(0.2f * scale.speed)
    {
    }
    PxVec3 gravity;
    PxSimulationFilterShader filterShader = PxDefaultSimulationFilterShader;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxCpuDispatcher* cpuDispatcher = nullptr; // null: the step runs inside simulate
    PxU32 flags = 0;
    float bounceThresholdVelocity;
    PxFrictionType::Enum frictionType = PxFrictionType::ePATCH;
    PxBroadPhaseType::Enum broadPhaseType = PxBroadPhaseType::eSAP;
    // The most pairs of overlapping shapes the scene keeps (at least 1): a step that finds more
    // leaves the new ones out (their shapes do not meet), so that a pile's memory stays bounded;
    // it stops looking for new pairs at the first one past the bound, so that its time does too.
    PxU32 maxNbPairs = 1000000;
    bool isValid() const;
};

struct PxSimulationStatistics
{
    PxU32 nbActiveConstraints = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbActiveKinematicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0;
    PxU32 nbKinematicBodies = 0;
};

// ---- scene queries

struct PxHitFlag
{
    enum Enum : PxU16
    {
        ePOSITION = 1 << 0,
        eNORMAL = 1 << 1,
        eDISTANCE = 1 << 2,
        eUV = 1 << 3,
        // Triangles are hit from behind too (otherwise only from the side their normal faces).
        eMESH_BOTH_SIDES = 1 << 7,
        // A single-shape sweep that starts overlapping: the distance is minus the penetration
        // depth and the normal pushes the swept geometry out (otherwise 0 and against the sweep).
        eMTD = 1 << 9,
    };
};
typedef PxU16 PxHitFlags;

struct PxQueryFlag
{
    enum Enum : PxU16
    {
        eSTATIC = 1 << 0,
        eDYNAMIC = 1 << 1,
        // The filter callback's preFilter sees each candidate shape before its exact test.
        ePREFILTER = 1 << 2,
        // The filter callback's postFilter sees each exact hit.
        ePOSTFILTER = 1 << 3,
        // The first blocking hit ends the query.
        eANY_HIT = 1 << 4,
        // Without a filter every hit touches (instead of blocking).
        eNO_BLOCK = 1 << 5,
    };
};
typedef PxU16 PxQueryFlags;

struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2,
    };
};

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f)
        : data(d)
        , flags(f)
    {
    }
    explicit PxQueryFilterData(PxQueryFlags f)
        : flags(f)
    {
    }
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    // The triangle of a triangle-mesh hit (its index in the cooked mesh), else 0xFFFFFFFF.
    PxU32 faceIndex = 0xFFFFFFFF;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    float distance = 0;
};

struct PxRaycastHit : PxLocationHit
{
    // The hit point is (1 - u - v) a + u b + v c on a hit triangle (a, b, c); 0 on other shapes.
    float u = 0, v = 0;
};
struct PxSweepHit : PxLocationHit
{
};
struct PxOverlapHit : PxQueryHit
{
};

// Decides shape by shape what counts: preFilter (query flag ePREFILTER) before the exact test,
// postFilter (ePOSTFILTER) with the hit; eNONE drops the candidate.
class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() = default;
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
};

// Receives a query's answers: the closest blocking hit in block, the touching hits (those not
// farther than the block) in batches of at most maxNbTouches through processTouches, which
// answers whether the query goes on. The last batch stays in touches (nbTouches of them).
template<typename HitType>
struct PxHitCallback
{
    PxHitCallback(HitType* touchBuffer, PxU32 touchCount)
        : touches(touchBuffer)
        , maxNbTouches(touchCount)
    {
    }
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, PxU32 count) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

// A callback over its own storage of N touches that keeps the first batch and stops there.
template<typename HitType, PxU32 N = 1>
struct PxHitBuffer : PxHitCallback<HitType>
{
    PxHitBuffer()
        : PxHitCallback<HitType>(N > 0 ? m_Storage : nullptr, N)
    {
    }
    bool processTouches(const HitType*, PxU32) override { return false; }
    HitType m_Storage[N > 0 ? N : 1];
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxSweepHit> PxSweepCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;

// ---- character controllers' hit reports: a controller tells its report object what its moves
// touched (controllers themselves come from their manager; the kit defines only what they report)

struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
};

class PxController
{
public:
    virtual ~PxController() = default;
    virtual void* getUserData() const = 0;
};

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    float length = 0;
};
struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFF;
};
struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};
struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxUserControllerHitReport
{
public:
    virtual ~PxUserControllerHitReport() = default;
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
};

struct KitSceneState;

class PxScene
{
public:
    // Removes the scene's actors (they stay alive, in no scene) and frees it.
    void release();
    bool addActor(PxActor& actor);
    // Touching pairs of the actor's shapes are reported lost (with removed flags) at the next fetch.
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true);
    PxU32 getNbActors() const;
    bool setGravity(const PxVec3& gravity);
    PxVec3 getGravity() const;
    bool setBounceThresholdVelocity(float value);
    float getBounceThresholdVelocity() const;
    // The pair bound of the scene description, and the pairs the last step left out at it: 1
    // when it found a new pair past the bound (and looked for no more), else 0.
    bool setMaxNbPairs(PxU32 count);
    PxU32 getMaxNbPairs() const;
    PxU32 getNbPairsLeftOut() const;
    void setFrictionType(PxFrictionType::Enum type);
    PxFrictionType::Enum getFrictionType() const;
    PxU32 getFlags() const;
    void setSimulationEventCallback(PxSimulationEventCallback* callback);
    PxSimulationEventCallback* getSimulationEventCallback() const;
    // Pairs of the actor's shapes are filtered again at the next step.
    void resetFiltering(PxActor& actor);
    // Starts a step of elapsedTime seconds (greater than zero and finite; refused otherwise, as is a
    // step while one is running). The completion task loses one reference when the step is done.
    bool simulate(float elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr, PxU32 scratchMemBlockSize = 0,
                  bool controlSimulation = true);
    bool checkResults(bool block = false);
    // Ends the step: waits for it (when block), hands the reports to the event callback on this
    // thread. False when no step runs or (not blocking) it has not finished.
    bool fetchResults(bool block = false, PxU32* errorState = nullptr);
    void getSimulationStatistics(PxSimulationStatistics& stats) const;
    PxTaskManager* getTaskManager() const;
    // A region of the region broadphase (eMBP): shapes whose boxes lie in no region get no pairs.
    // The region's handle, or 0xFFFFFFFF (and an error) for an invalid box or another broadphase.
    PxU32 addBroadPhaseRegion(const PxBounds3& region, bool populateRegion = false);
    PxU32 getNbBroadPhaseRegions() const;

    // Queries over the scene-query shapes (eSCENE_QUERY_SHAPE) of the scene's actors, in the order
    // the actors were added (their world boxes are kept between queries until a shape or actor
    // changes or a scene steps); a hit at distance 0 means the shape overlapped the start. A ray or
    // sweep with a non-finite origin, a direction that is not of unit length or a distance that
    // is negative or NaN (and a sweep or overlap of an invalid geometry or pose) is refused with
    // an error and finds nothing. Boxes are hit by the slab test, hulls by conservative
    // advancement over the GJK distance, triangles by the Moeller-Trumbore test (one hit a mesh,
    // its nearest triangle). False when nothing counts.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hits,
                 PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                 const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const;
    // Sweeps a sphere or box geometry from the pose along the direction (conservative advancement
    // over the GJK distance); the hit's position is the touching point on the shape, its normal
    // faces the sweep.
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxSweepCallback& hits,
               PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
               const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr, float inflation = 0.0f) const;
    // The shapes a sphere or box geometry at the pose overlaps (GJK distance within the radius).
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hits,
                 const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const;
    void* userData = nullptr;

private:
    friend struct KitAccess;
    PxScene() = default;
    KitSceneState* m_State = nullptr;
};

class PxInputStream;

class PxPhysics
{
public:
    void release();
    PxFoundation& getFoundation() const { return *m_Foundation; }
    const PxTolerancesScale& getTolerancesScale() const { return m_Scale; }
    PxScene* createScene(const PxSceneDesc& desc);
    PxU32 getNbScenes() const { return m_SceneCount; }
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, bool isExclusive = true,
                         PxShapeFlags flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION);
    PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    PxU32 getNbMaterials() const { return PxU32(m_Materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    // A convex hull over the points (4 to 255, finite, not all in one plane).
    PxConvexMesh* createConvexMesh(const PxConvexMeshDesc& desc);
    // A convex mesh from cooked hull bytes; null (and an error) for bytes that are truncated, of
    // another format or version, of a vertex count outside 4 to 255 or of points that are not finite
    // or span no volume.
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    // A triangle mesh from cooked bytes; null (and an error) for bytes that are truncated, of another
    // format or version, or whose points, indices, nodes or leaf list do not hold together.
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);

private:
    friend struct KitAccess;
    PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale)
        : m_Foundation(&foundation)
        , m_Scale(scale)
    {
    }
    PxFoundation* m_Foundation;
    PxTolerancesScale m_Scale;
    PxU32 m_SceneCount = 0;
    std::vector<PxMaterial*> m_Materials;
};

// Null (and an error) for another version word, an invalid scale or while a physics object exists.
// The visual debugger argument may be null (this kit has none).
class PxPvd;
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool trackOutstandingAllocations = false,
                           PxPvd* pvd = nullptr);
PxPhysics* PxGetPhysics();

struct PxBroadPhaseExt
{
    // Splits the world box into subdivisions x subdivisions regions across the two axes other than
    // the up axis (0, 1 or 2); writes and answers their count (0 for an invalid box or axis).
    static PxU32 createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& globalBounds, PxU32 subdivisions, PxU32 upAxis = 1);
};

// The byte streams cooked meshes are written into and read from.
class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    // Appends count bytes; answers how many were taken.
    virtual PxU32 write(const void* source, PxU32 count) = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    // Copies up to count bytes from the read position on; answers how many were copied.
    virtual PxU32 read(void* destination, PxU32 count) = 0;
};

// Cooks the hull of a point cloud (the compute-convex flag) into the stream: the hull of at most the
// vertex limit of the points, grown from the farthest points outwards and kept within 256
// polygons, then widened about its centre so that every point lies inside it. The hull's bytes:
// "VZCX", the format version 1, the vertex count, then the vertices (three floats each), all
// little-endian. False (with the result code) when the points span no volume, the description is
// invalid or the stream takes fewer bytes.
bool PxCookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream, PxConvexMeshCookingResult::Enum* result = nullptr);

// Cooks a static triangle mesh into the stream: its vertices, its triangles (wound the other way
// with the flip-normals flag; of triangles with the same three points in the same turn only the
// first) and the tree over them. The bytes: "VZTM", the format version 2, the vertex, triangle and
// node counts, then the vertices (three floats), the triangles (three 32-bit indices), the nodes
// (six floats of bounds, first, count), the leaf list (one index a triangle) and the remap table
// (each triangle's index in the description, rising), all little-endian. False when a point is not finite, an index is out of range, there
// are no triangles or the stream takes fewer bytes.
bool PxCookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream);

struct PxRigidBodyExt
{
    // Sets the mass and, from the body's simulation shapes (boxes, convex meshes as the box of
    // their scaled bounds; shapes without the simulation flag only when asked), the centre of mass
    // (fixed at massLocalPose when given) and the diagonal inertia with its rotation, the mass
    // shared by volume. False, and nothing but the mass changed, when no shape counts.
    static bool setMassAndUpdateInertia(PxRigidDynamic& body, float mass, const PxVec3* massLocalPose = nullptr, bool includeNonSimShapes = false);
    // A force (or impulse, velocity change, acceleration) at a world position: through the centre
    // of mass, with the torque about it of the position's lever. Refused like addForce.
    static bool addForceAtPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& position, PxForceMode::Enum mode = PxForceMode::eFORCE,
                              bool wakeup = true);
};

struct PxShapeExt
{
    // The world box of the shape on its actor's pose (the shape's own box without an actor).
    static PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation = 1.01f);
    // Sweeps a sphere or box geometry from the pose along the unit direction against the one
    // shape at its world pose, as a scene sweep tests each shape (no filtering). With eMTD a sphere
    // that starts overlapping a box, a hull or a mesh reports its penetration depth (see PxHitFlag). Bad
    // casts and geometries are refused with an error; false for no hit.
    static bool sweep(const PxShape& shape, const PxTransform& shapePose, const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir,
                      float distance, PxSweepHit& hit, PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
};
} // namespace physx
