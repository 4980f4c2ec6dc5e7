// The physics kit's top-level objects, materials, shapes and actors: creation, validation of what
// they are given, release.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace physx
{
namespace
{
// Creates and frees the kit's long-lived objects and guards the values written into them. One
// foundation and one physics object live in the two static pointers below; the foundation must
// come first and go last, so its release is refused while the physics object exists. PxPhysics
// makes materials, shapes, actors and convex meshes through KitAccess, which does the raw
// construction. Setters check their input before storing it, and a refused call reports an error
// and leaves the checked field as it was. Actors own their attached shapes, and changes that
// matter to a scene wake the body or tell the scene to drop or refilter the shape.
PxFoundation* s_Foundation = nullptr;
PxPhysics* s_Physics = nullptr;
// The id the next shape gets. It starts at 1 and goes up by one for each shape made, so an id is
// not handed out again after its shape is destroyed, short of the 32-bit counter wrapping round.
PxU32 s_NextShapeId = 1;

// The rule both offset setters share: the contact offset lies strictly above the rest offset, so
// equal values are refused. A rest offset of -0.01 with a contact offset of 0 passes, since
// neither sign is checked here.
bool ValidOffsets(float contactOffset, float restOffset)
{
    return KitFinite(contactOffset) && KitFinite(restOffset) && contactOffset > restOffset;
}
} // namespace

// Formats a message and hands it to the foundation's error callback. With no foundation there is
// nobody to tell and the message is dropped, which is why the code that makes the foundation talks
// to the caller's callback directly.
void KitReport(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    // The error level is a bit mask tested against the code's bits: a level of 3 lets codes 1 and
    // 2 through and drops code 4. The test comes before the formatting, so a muted message costs
    // almost nothing.
    if (s_Foundation == nullptr || (int(s_Foundation->getErrorLevel()) & int(code)) == 0)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer message to 511 characters and a terminating zero, so the buffer
    // cannot overflow.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    s_Foundation->getErrorCallback().reportError(code, text, file, line);
}

PxFoundation* KitAccess::NewFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors)
{
    // Taken straight from the caller's allocator, because s_Foundation is still null while the
    // foundation is being made. The failure below goes to the caller's error callback for the same
    // reason.
    void* memory = allocator.allocate(sizeof(PxFoundation), "PxFoundation", __FILE__, __LINE__);
    if (memory == nullptr)
    {
        errors.reportError(PxErrorCode::eOUT_OF_MEMORY, "out of memory making the foundation", __FILE__, __LINE__);
        return nullptr;
    }
    return new (memory) PxFoundation(allocator, errors);
}

PxPhysics* KitAccess::NewPhysics(PxFoundation& foundation, const PxTolerancesScale& scale)
{
    return Create<PxPhysics>("PxPhysics", foundation, scale);
}
PxScene* KitAccess::NewScene()
{
    return Create<PxScene>("PxScene");
}
PxRigidDynamic* KitAccess::NewDynamic()
{
    return Create<PxRigidDynamic>("PxRigidDynamic");
}
PxRigidStatic* KitAccess::NewStatic()
{
    return Create<PxRigidStatic>("PxRigidStatic");
}
PxShape* KitAccess::NewShape()
{
    PxShape* shape = Create<PxShape>("PxShape");
    // Only a shape that was really made takes an id, so running out of memory uses none up. A
    // shape that createShape later destroys over bad geometry has used its id, which leaves a gap
    // in the sequence.
    if (shape)
        shape->m_Id = s_NextShapeId++;
    return shape;
}
PxMaterial* KitAccess::NewMaterial()
{
    return Create<PxMaterial>("PxMaterial");
}
PxConvexMesh* KitAccess::NewConvexMesh()
{
    return Create<PxConvexMesh>("PxConvexMesh");
}
PxU32 KitAccess::Id(const PxShape& shape)
{
    return shape.m_Id;
}

// ---- foundation and physics

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors)
{
    if (version != PX_FOUNDATION_VERSION)
    {
        errors.reportError(PxErrorCode::eINVALID_PARAMETER, "PxCreateFoundation: version mismatch", __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errors.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation already exists", __FILE__, __LINE__);
        return nullptr;
    }
    // When memory runs out this stores null, so s_Foundation still reads as absent and a later
    // call may try again.
    s_Foundation = KitAccess::NewFoundation(allocator, errors);
    return s_Foundation;
}

PxFoundation* PxGetFoundation()
{
    return s_Foundation;
}

void PxFoundation::release()
{
    // The physics object was built on this foundation and must be released before it; otherwise
    // the call changes nothing and the foundation stays live.
    if (s_Physics != nullptr)
    {
        KIT_INVALID_OPERATION("PxFoundation::release: the physics object still exists");
        return;
    }
    // Copied to a local because m_Allocator is a member and may not be read once the destructor
    // has run. The memory goes back last, after the global pointer has stopped leading to it.
    PxAllocatorCallback* allocator = m_Allocator;
    s_Foundation = nullptr;
    this->~PxFoundation();
    allocator->deallocate(this);
}

// Makes the single physics object. The version and scale are checked first, then that none exists
// and that the foundation passed is the very object s_Foundation points to. The two unnamed
// parameters are ignored.
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, PxPvd*)
{
    if (version != PX_PHYSICS_VERSION)
    {
        KIT_INVALID("PxCreatePhysics: version mismatch");
        return nullptr;
    }
    if (!scale.isValid())
    {
        KIT_INVALID("PxCreatePhysics: invalid tolerance scale");
        return nullptr;
    }
    if (s_Physics != nullptr || &foundation != s_Foundation)
    {
        KIT_INVALID_OPERATION("PxCreatePhysics: a physics object already exists or the foundation is not the live one");
        return nullptr;
    }
    s_Physics = KitAccess::NewPhysics(foundation, scale);
    return s_Physics;
}

PxPhysics* PxGetPhysics()
{
    return s_Physics;
}

void PxPhysics::release()
{
    // Scenes have to be released by the caller first. Materials do not: the ones still listed are
    // destroyed here.
    if (m_SceneCount != 0)
    {
        KIT_INVALID_OPERATION("PxPhysics::release: %u scenes still exist", m_SceneCount);
        return;
    }
    // Destroyed directly and not through PxMaterial::release, which erases the material from this
    // same list and would invalidate the loop's iterators.
    for (PxMaterial* material : m_Materials)
        KitAccess::Destroy(material);
    m_Materials.clear();
    s_Physics = nullptr;
    KitAccess::Destroy(this);
}

// Checks all three values before anything is allocated, so the setters called below cannot refuse
// them. The new material is listed in m_Materials, from which getMaterials reads and
// PxPhysics::release cleans up.
PxMaterial* PxPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (!KitFinite(staticFriction) || !KitFinite(dynamicFriction) || !KitFinite(restitution) || staticFriction < 0 || dynamicFriction < 0 ||
        restitution < 0 || restitution > 1)
    {
        KIT_INVALID("createMaterial: frictions must be at least 0 and restitution in 0..1");
        return nullptr;
    }
    PxMaterial* material = KitAccess::NewMaterial();
    if (material == nullptr)
        return nullptr;
    material->setStaticFriction(staticFriction);
    material->setDynamicFriction(dynamicFriction);
    material->setRestitution(restitution);
    m_Materials.push_back(material);
    return material;
}

// Copies a page of the list and returns how many entries it wrote. With 5 materials and a buffer
// of 2, start indices 0, 2 and 4 give 2, 2 and 1; a start index at or past the end gives 0 and
// leaves the buffer untouched.
PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Materials.size() && written < bufferSize; ++i)
        buffer[written++] = m_Materials[i];
    return written;
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        KIT_INVALID("createRigidDynamic: invalid pose");
        return nullptr;
    }
    PxRigidDynamic* body = KitAccess::NewDynamic();
    if (body)
    {
        KitAccess::Pose(*body) = pose;
        // The threshold grows with the square of the scale's speed, as a kinetic energy does. A
        // speed of 10 gives 5e-5 * 10 * 10 = 0.005.
        body->setSleepThreshold(5e-5f * m_Scale.speed * m_Scale.speed);
    }
    return body;
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        KIT_INVALID("createRigidStatic: invalid pose");
        return nullptr;
    }
    PxRigidStatic* body = KitAccess::NewStatic();
    if (body)
        KitAccess::Pose(*body) = pose;
    return body;
}

// Builds a shape in steps that may fail early. The flag clash is refused before allocation, and
// geometry that setGeometry refuses destroys the half-made shape, so the caller gets either a
// complete shape or null. The shape starts without an actor and belongs to the caller until it is
// attached.
PxShape* PxPhysics::createShape(const PxGeometry& geometry, const PxMaterial& material, bool, PxShapeFlags flags)
{
    if ((flags & PxShapeFlag::eTRIGGER_SHAPE) && (flags & PxShapeFlag::eSIMULATION_SHAPE))
    {
        KIT_INVALID("createShape: a shape cannot be both a trigger and a simulation shape");
        return nullptr;
    }
    PxShape* shape = KitAccess::NewShape();
    if (shape == nullptr)
        return nullptr;
    if (!shape->setGeometry(geometry))
    {
        KitAccess::Destroy(shape);
        return nullptr;
    }
    shape->setFlags(flags);
    PxMaterial* materials[] = {const_cast<PxMaterial*>(&material)};
    shape->setMaterials(materials, 1);
    // The default margin follows the length scale: a length of 1 gives 0.02, a length of 100 gives
    // 2. It passes through the setter, so it has to lie above the shape's rest offset to be taken.
    shape->setContactOffset(0.02f * m_Scale.length);
    return shape;
}

// Copies the points, rejects sets that enclose no volume, then stores the hull's topology and its
// bounds in a new mesh. The descriptor's memory is only read during the call.
PxConvexMesh* PxPhysics::createConvexMesh(const PxConvexMeshDesc& desc)
{
    const PxU32 count = desc.points.count;
    // Four points are the fewest that can span a volume. The stride may be larger than a PxVec3,
    // for points embedded in bigger vertices, but a smaller one would make neighbouring points
    // overlap.
    if (desc.points.data == nullptr || count < 4 || count > 255 || desc.points.stride < sizeof(PxVec3))
    {
        KIT_INVALID("createConvexMesh: 4 to 255 points are needed");
        return nullptr;
    }
    std::vector<PxVec3> points(count);
    const char* bytes = static_cast<const char*>(desc.points.data);
    for (PxU32 i = 0; i < count; ++i)
    {
        // Copied byte by byte because a caller's stride need not keep the points aligned for a
        // PxVec3. The index is widened to size_t so that the offset is not computed in 32 bits.
        std::memcpy(&points[i], bytes + size_t(i) * desc.points.stride, sizeof(PxVec3));
        if (!points[i].isFinite())
        {
            KIT_INVALID("createConvexMesh: a point is not finite");
            return nullptr;
        }
    }
    // Not all in one plane: some four points span a volume, measured against the cube of the
    // largest distance from the first point, on the differences over that distance, whose products
    // stay in the float range at every size the kit takes.
    size_t second = 1;
    // Finds the point farthest from point 0, which sets the length everything below is divided by.
    // For (0,0,0), (2,0,0), (0,2,0), (0,0,2) the strict comparison keeps the first of the equals,
    // so second is 1, reach 2 and unit 0.5.
    for (size_t i = 1; i < count; ++i)
        if ((points[i] - points[0]).magnitudeSquared() > (points[second] - points[0]).magnitudeSquared())
            second = i;
    const float reach = (points[second] - points[0]).magnitude();
    // When all points coincide the reach is 0. A unit of 0 then makes all the differences zero, so
    // no third point is found and the set is refused without a division by zero.
    const float unit = reach > 0 ? 1.0f / reach : 0.0f;
    const auto from = [&](size_t i) { return (points[i] - points[0]) * unit; };
    const PxVec3 edge = from(second);
    float largest = 0;
    size_t third = 0, fourth = 0;
    // Picks the point that makes the widest triangle with the edge, by the squared length of the
    // cross product. In the example the edge is (1,0,0), point 1 gives 0 and point 2 gives 1, so
    // third becomes 2.
    for (size_t i = 1; i < count; ++i)
    {
        const float area = edge.cross(from(i)).magnitudeSquared();
        if (area > largest)
            largest = area, third = i;
    }
    const PxVec3 normal = edge.cross(from(third));
    float volume = 0;
    // Picks the point farthest from that triangle's plane. The value is six times the
    // tetrahedron's volume in units of the reach: in the example the normal is (0,0,1), point 3 is
    // (0,0,1) after scaling, and volume becomes 1.
    for (size_t i = 1; i < count; ++i)
    {
        const float height = std::fabs(normal.dot(from(i)));
        if (height > volume)
            volume = height, fourth = i;
    }
    // Index 0 is the reference point and the searches start at 1, so 0 here means nothing was
    // found. The threshold is relative to the reach, so a set is judged by its flatness and not by
    // its size; the negated comparison also refuses a NaN.
    if (third == 0 || fourth == 0 || !(volume > 1e-6f))
    {
        KIT_INVALID("createConvexMesh: the points span no volume");
        return nullptr;
    }
    PxConvexMesh* mesh = KitAccess::NewConvexMesh();
    if (mesh == nullptr)
        return nullptr;
    // Starts from the first point and not from zero, since a box grown from the origin would be
    // too large for a hull that lies away from it.
    PxBounds3 bounds{points[0], points[0]};
    for (const PxVec3& p : points)
        for (int a = 0; a < 3; ++a)
        {
            bounds.minimum[a] = std::min(bounds.minimum[a], p[a]);
            bounds.maximum[a] = std::max(bounds.maximum[a], p[a]);
        }
    KitHullTopology topology;
    KitBuildHullTopology(points, topology); // without faces, the hull meets others through its support alone
    KitAccess::SetHull(*mesh, std::move(topology), bounds);
    return mesh;
}

void PxConvexMesh::release()
{
    KitHullReleased();
    KitAccess::Destroy(this);
}

namespace
{
// A finite scale of no zero axis, its rotation a unit quaternion, that keeps the vertices within
// the kit's range: the collisions compute with the scaled vertices as with a box's corners.
bool ScaledMeshInRange(const PxMeshScale& scale, const PxVec3* vertices, PxU32 count)
{
    // Negative axes are accepted, so a mesh may be mirrored; only a zero axis, which would flatten
    // it, is refused.
    if (!scale.scale.isFinite() || scale.scale.x == 0 || scale.scale.y == 0 || scale.scale.z == 0 || !scale.rotation.isUnit())
        return false;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxVec3 v = scale.transform(vertices[i]);
        // written so that a product that overflowed (or became NaN) is refused as well
        if (!(std::fabs(v.x) <= PX_MAX_EXTENT && std::fabs(v.y) <= PX_MAX_EXTENT && std::fabs(v.z) <= PX_MAX_EXTENT))
            return false;
    }
    return true;
}
} // namespace

// Costs a pass over all the mesh's vertices, because the limit applies to the scaled positions: a
// vertex inside the range may leave it under a large scale.
bool PxConvexMeshGeometry::isValid() const
{
    return convexMesh != nullptr && ScaledMeshInRange(scale, convexMesh->getVertices(), convexMesh->getNbVertices());
}

bool PxTriangleMeshGeometry::isValid() const
{
    return triangleMesh != nullptr && ScaledMeshInRange(scale, triangleMesh->getVertices(), triangleMesh->getNbVertices());
}

// ---- materials

bool PxMaterial::setStaticFriction(float value)
{
    if (!KitFinite(value) || value < 0)
    {
        KIT_INVALID("PxMaterial::setStaticFriction: must be at least 0");
        return false;
    }
    m_StaticFriction = value;
    return true;
}

bool PxMaterial::setDynamicFriction(float value)
{
    if (!KitFinite(value) || value < 0)
    {
        KIT_INVALID("PxMaterial::setDynamicFriction: must be at least 0");
        return false;
    }
    m_DynamicFriction = value;
    return true;
}

bool PxMaterial::setRestitution(float value)
{
    if (!KitFinite(value) || value < 0 || value > 1)
    {
        KIT_INVALID("PxMaterial::setRestitution: must be in 0..1");
        return false;
    }
    m_Restitution = value;
    return true;
}

void PxMaterial::release()
{
    // Takes the material off the physics object's list before freeing it, so that
    // PxPhysics::release does not destroy it a second time. Without a physics object there is no
    // list to mend.
    if (PxPhysics* physics = s_Physics)
    {
        std::vector<PxMaterial*>& list = KitAccess::Materials(*physics);
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    KitAccess::Destroy(this);
}

// ---- shapes

bool PxShape::setGeometry(const PxGeometry& geometry)
{
    KitTouchQueries();
    if (geometry.getType() == PxGeometryType::eBOX)
    {
        const PxBoxGeometry& box = static_cast<const PxBoxGeometry&>(geometry);
        if (!box.isValid())
        {
            KIT_INVALID("PxShape::setGeometry: box half extents must be greater than 0 and at most %g", double(PX_MAX_EXTENT));
            return false;
        }
        // A mesh pointer left by an earlier call means the shape is already a mesh shape. On a new
        // shape both are null and the box is accepted.
        if (m_Convex != nullptr || m_TriangleMesh != nullptr)
        {
            KIT_INVALID("PxShape::setGeometry: a shape keeps its geometry type");
            return false;
        }
        m_Type = PxGeometryType::eBOX;
        m_HalfExtents = box.halfExtents;
    }
    else if (geometry.getType() == PxGeometryType::eCONVEXMESH)
    {
        const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
        if (!convex.isValid())
        {
            KIT_INVALID("PxShape::setGeometry: convex geometry needs a mesh and a finite scale without a zero axis that keeps its vertices "
                        "within %g of the origin",
                        double(PX_MAX_EXTENT));
            return false;
        }
        // A valid box has half extents above 0, so anything other than (0,0,0) here marks the
        // shape as a box.
        if (m_HalfExtents != PxVec3(0, 0, 0) || m_TriangleMesh != nullptr)
        {
            KIT_INVALID("PxShape::setGeometry: a shape keeps its geometry type");
            return false;
        }
        m_Type = PxGeometryType::eCONVEXMESH;
        m_Convex = convex.convexMesh;
        m_ConvexScale = convex.scale;
    }
    else if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
    {
        const PxTriangleMeshGeometry& mesh = static_cast<const PxTriangleMeshGeometry&>(geometry);
        if (!mesh.isValid())
        {
            KIT_INVALID("PxShape::setGeometry: triangle mesh geometry needs a mesh and a finite scale without a zero axis that keeps its vertices "
                        "within %g of the origin",
                        double(PX_MAX_EXTENT));
            return false;
        }
        if (m_HalfExtents != PxVec3(0, 0, 0) || m_Convex != nullptr)
        {
            KIT_INVALID("PxShape::setGeometry: a shape keeps its geometry type");
            return false;
        }
        m_Type = PxGeometryType::eTRIANGLEMESH;
        m_TriangleMesh = mesh.triangleMesh;
        // Triangle meshes keep their scale in the same member as convex hulls. That works because
        // a shape holds only one of the two kinds, and m_Type tells the getters which.
        m_ConvexScale = mesh.scale;
    }
    else
    {
        KIT_INVALID("PxShape::setGeometry: only boxes, convex meshes and triangle meshes are supported");
        return false;
    }
    // A sleeping body must be simulated again, since its new geometry may no longer rest on what
    // held it up. Static actors have no sleep state.
    if (m_Actor && m_Actor->getType() == PxActorType::eRIGID_DYNAMIC)
        static_cast<PxRigidDynamic*>(m_Actor)->wakeUp();
    return true;
}

bool PxShape::getBoxGeometry(PxBoxGeometry& out) const
{
    if (m_Type != PxGeometryType::eBOX)
        return false;
    out = PxBoxGeometry(m_HalfExtents);
    return true;
}

bool PxShape::getConvexMeshGeometry(PxConvexMeshGeometry& out) const
{
    if (m_Type != PxGeometryType::eCONVEXMESH)
        return false;
    out = PxConvexMeshGeometry(m_Convex, m_ConvexScale);
    return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const
{
    if (m_Type != PxGeometryType::eTRIANGLEMESH)
        return false;
    out = PxTriangleMeshGeometry(m_TriangleMesh, m_ConvexScale);
    return true;
}

bool PxShape::setLocalPose(const PxTransform& pose)
{
    KitTouchQueries();
    if (!pose.isValid())
    {
        KIT_INVALID("PxShape::setLocalPose: invalid pose");
        return false;
    }
    m_LocalPose = pose;
    return true;
}

// A shape has one material: the first entry is kept and further ones are ignored, whatever the
// count says.
bool PxShape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    if (materials == nullptr || count == 0 || materials[0] == nullptr)
    {
        KIT_INVALID("PxShape::setMaterials: a material is needed");
        return false;
    }
    m_Material = materials[0];
    return true;
}

// Goes through setFlags, so the rule against trigger and simulation together holds for one flag
// too. To turn a simulation shape into a trigger, clear the simulation flag first and then set the
// trigger flag; the other order is refused.
bool PxShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    KitTouchQueries();
    return setFlags(value ? PxShapeFlags(m_Flags | flag) : PxShapeFlags(m_Flags & ~flag));
}

bool PxShape::setFlags(PxShapeFlags flags)
{
    KitTouchQueries();
    if ((flags & PxShapeFlag::eTRIGGER_SHAPE) && (flags & PxShapeFlag::eSIMULATION_SHAPE))
    {
        KIT_INVALID("PxShape::setFlag: a shape cannot be both a trigger and a simulation shape");
        return false;
    }
    const PxShapeFlags pairing = PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSIMULATION_SHAPE;
    // Only the two flags that decide how the shape pairs with others matter here. Switching
    // eSCENE_QUERY_SHAPE alone leaves the scene's record of the shape as it is.
    const bool changed = (flags & pairing) != (m_Flags & pairing);
    // Done before m_Flags is overwritten, so the scene drops the shape while it still carries the
    // flags it was paired under.
    if (changed && m_Actor && m_Actor->getScene())
        KitSceneForgetShape(*m_Actor->getScene(), *this);
    m_Flags = flags;
    return true;
}

// Checked against the current rest offset, so the order of calls matters when both change. From
// contact 0.02 and rest 0 to contact 0.5 and rest 0.1, set the contact offset first; to lower both
// below the present rest offset, set the rest offset first.
bool PxShape::setContactOffset(float offset)
{
    if (!ValidOffsets(offset, m_RestOffset) || offset < 0)
    {
        KIT_INVALID("PxShape::setContactOffset: must be finite, at least 0 and greater than the rest offset");
        return false;
    }
    m_ContactOffset = offset;
    return true;
}

bool PxShape::setRestOffset(float offset)
{
    if (!ValidOffsets(m_ContactOffset, offset))
    {
        KIT_INVALID("PxShape::setRestOffset: must be finite and less than the contact offset");
        return false;
    }
    m_RestOffset = offset;
    return true;
}

void PxShape::release()
{
    KitTouchQueries();
    if (m_Actor && KitSceneIsSimulating(m_Actor->getScene()))
    {
        KIT_INVALID_OPERATION("PxShape::release: not allowed while its actor's scene simulates");
        return;
    }
    // Takes the shape out of its actor's list before the memory goes, so that the actor is not
    // left with a dangling pointer, and wakes a dynamic body that may have rested on it.
    if (m_Actor)
        m_Actor->detachShape(*this, true);
    KitAccess::Destroy(this);
}

PxBounds3 PxShapeExt::getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation)
{
    PxBounds3 bounds = KitShapeBounds(shape, actor.getGlobalPose() * shape.getLocalPose());
    const PxVec3 centre = bounds.getCenter();
    // The inflation is a factor on the half extents and not a margin: half extents of 2 with 1.5
    // become 3 around the same centre, and 1 leaves the box unchanged.
    const PxVec3 extents = bounds.getExtents() * inflation;
    return PxBounds3{centre - extents, centre + extents};
}

// ---- actors

void PxActor::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    m_ActorFlags = value ? PxU8(m_ActorFlags | flag) : PxU8(m_ActorFlags & ~flag);
}

// Destroys the actor together with its attached shapes. It leaves the scene first, while its
// shapes still exist, then the shapes go, and the actor itself last.
void PxActor::release()
{
    KitTouchQueries();
    if (KitSceneIsSimulating(m_Scene))
    {
        KIT_INVALID_OPERATION("PxActor::release: not allowed while its scene simulates");
        return;
    }
    if (m_Scene)
        m_Scene->removeActor(*this, true);
    PxRigidActor& rigid = static_cast<PxRigidActor&>(*this);
    for (PxShape* shape : KitAccess::Shapes(rigid))
    {
        // Clearing the link first makes PxShape::release skip detachShape, which would erase from
        // the list this loop is walking.
        KitAccess::SetActor(*shape, nullptr);
        shape->release();
    }
    KitAccess::Shapes(rigid).clear();
    // Destroyed through its concrete type, chosen by m_Type; whatever is not dynamic is treated as
    // a static actor.
    if (m_Type == PxActorType::eRIGID_DYNAMIC)
        KitAccess::Destroy(static_cast<PxRigidDynamic*>(this));
    else
        KitAccess::Destroy(static_cast<PxRigidStatic*>(this));
}

bool PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    KitTouchQueries();
    if (!pose.isValid())
    {
        KIT_INVALID("PxRigidActor::setGlobalPose: invalid pose");
        return false;
    }
    m_Pose = pose;
    if (autowake && m_Type == PxActorType::eRIGID_DYNAMIC)
        static_cast<PxRigidDynamic*>(this)->wakeUp();
    return true;
}

// Takes over a shape that has no actor yet; from then on PxActor::release destroys it with the
// actor. One shape cannot be shared between two actors.
bool PxRigidActor::attachShape(PxShape& shape)
{
    KitTouchQueries();
    if (KitSceneIsSimulating(m_Scene))
    {
        KIT_INVALID_OPERATION("PxRigidActor::attachShape: not allowed while its scene simulates");
        return false;
    }
    if (shape.getActor() != nullptr)
    {
        KIT_INVALID_OPERATION("PxRigidActor::attachShape: the shape belongs to an actor");
        return false;
    }
    KitAccess::SetActor(shape, this);
    m_Shapes.push_back(&shape);
    if (m_Scene && m_Type == PxActorType::eRIGID_DYNAMIC)
        static_cast<PxRigidDynamic*>(this)->wakeUp();
    return true;
}

void PxRigidActor::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    KitTouchQueries();
    if (KitSceneIsSimulating(m_Scene))
    {
        KIT_INVALID_OPERATION("PxRigidActor::detachShape: not allowed while its scene simulates");
        return;
    }
    auto found = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (found == m_Shapes.end())
    {
        KIT_INVALID_OPERATION("PxRigidActor::detachShape: the shape is not attached to this actor");
        return;
    }
    // The scene forgets the shape while it is still in m_Shapes and still points to this actor;
    // both links are cut just after.
    if (m_Scene)
        KitSceneForgetShape(*m_Scene, shape);
    m_Shapes.erase(found);
    // The shape lives on without an actor. The caller has to release it or attach it again.
    KitAccess::SetActor(shape, nullptr);
    if (wakeOnLostTouch && m_Scene && m_Type == PxActorType::eRIGID_DYNAMIC)
        static_cast<PxRigidDynamic*>(this)->wakeUp();
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Shapes.size() && written < bufferSize; ++i)
        buffer[written++] = m_Shapes[i];
    return written;
}

// ---- dynamic bodies

bool PxRigidDynamic::setMass(float mass)
{
    // A positive mass so small that its inverse overflows would give the solver an infinite
    // inverse mass, which turns the body and everything it touches non-finite.
    const float inverse = 1.0f / mass;
    if (!KitFinite(mass) || mass <= 0 || !KitFinite(inverse))
    {
        KIT_INVALID("PxRigidDynamic::setMass: mass must be finite and greater than 0, with a finite inverse");
        return false;
    }
    m_Mass = mass;
    m_InvMass = inverse;
    return true;
}

// Zero is accepted and means that the axis does not turn: addTorque gives no change about it for
// forces and impulses, where it would otherwise divide by zero.
bool PxRigidDynamic::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    if (!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0)
    {
        KIT_INVALID("PxRigidDynamic::setMassSpaceInertiaTensor: components must be finite and at least 0");
        return false;
    }
    m_Inertia = inertia;
    return true;
}

bool PxRigidDynamic::setCMassLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        KIT_INVALID("PxRigidDynamic::setCMassLocalPose: invalid pose");
        return false;
    }
    m_CMassLocalPose = pose;
    return true;
}

bool PxRigidDynamic::setLinearDamping(float damping)
{
    if (!KitFinite(damping) || damping < 0)
    {
        KIT_INVALID("PxRigidDynamic::setLinearDamping: must be finite and at least 0");
        return false;
    }
    m_LinearDamping = damping;
    return true;
}

bool PxRigidDynamic::setAngularDamping(float damping)
{
    if (!KitFinite(damping) || damping < 0)
    {
        KIT_INVALID("PxRigidDynamic::setAngularDamping: must be finite and at least 0");
        return false;
    }
    m_AngularDamping = damping;
    return true;
}

bool PxRigidDynamic::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
    {
        KIT_INVALID("PxRigidDynamic::setLinearVelocity: not finite");
        return false;
    }
    m_LinearVelocity = velocity;
    // A zero velocity is stored without waking, so stopping a sleeping body does not start it
    // moving again.
    if (autowake && velocity.magnitudeSquared() > 0)
        wakeUp();
    return true;
}

bool PxRigidDynamic::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
    {
        KIT_INVALID("PxRigidDynamic::setAngularVelocity: not finite");
        return false;
    }
    m_AngularVelocity = velocity;
    if (autowake && velocity.magnitudeSquared() > 0)
        wakeUp();
    return true;
}

bool PxRigidDynamic::setMaxAngularVelocity(float value)
{
    if (!KitFinite(value) || value < 0)
    {
        KIT_INVALID("PxRigidDynamic::setMaxAngularVelocity: must be finite and at least 0");
        return false;
    }
    m_MaxAngularVelocity = value;
    return true;
}

bool PxRigidDynamic::setMaxDepenetrationVelocity(float value)
{
    // Infinity passes, unlike in the neighbouring setters, and so can stand for no limit. NaN is
    // refused.
    if (!(value > 0) || std::isnan(value))
    {
        KIT_INVALID("PxRigidDynamic::setMaxDepenetrationVelocity: must be greater than 0");
        return false;
    }
    m_MaxDepenetrationVelocity = value;
    return true;
}

bool PxRigidDynamic::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake)
{
    if (!force.isFinite())
    {
        KIT_INVALID("PxRigidDynamic::addForce: not finite");
        return false;
    }
    if (m_BodyFlags & PxRigidBodyFlag::eKINEMATIC)
    {
        KIT_INVALID_OPERATION("PxRigidDynamic::addForce: not allowed on a kinematic body");
        return false;
    }
    // The sums are kept free of mass: m_Force gathers accelerations and m_Impulse velocity
    // changes. A force of 10 on a body of mass 2 adds 10 * 0.5 = 5, while an acceleration of 10
    // adds 10. The mass at the time of the call counts, so a later setMass does not alter what is
    // already gathered.
    switch (mode)
    {
        case PxForceMode::eFORCE: m_Force += force * m_InvMass; break;
        case PxForceMode::eACCELERATION: m_Force += force; break;
        case PxForceMode::eIMPULSE: m_Impulse += force * m_InvMass; break;
        case PxForceMode::eVELOCITY_CHANGE: m_Impulse += force; break;
    }
    if (autowake)
        wakeUp();
    return true;
}

bool PxRigidDynamic::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake)
{
    if (!torque.isFinite())
    {
        KIT_INVALID("PxRigidDynamic::addTorque: not finite");
        return false;
    }
    if (m_BodyFlags & PxRigidBodyFlag::eKINEMATIC)
    {
        KIT_INVALID_OPERATION("PxRigidDynamic::addTorque: not allowed on a kinematic body");
        return false;
    }
    const bool scaled = mode == PxForceMode::eFORCE || mode == PxForceMode::eIMPULSE;
    // The torque turned into the mass frame, divided by the inertia there, and back.
    const PxQuat frame = m_Pose.q * m_CMassLocalPose.q;
    // Inertia is given per axis of the mass frame, so the division only makes sense there. With
    // inertia (2,4,0) a local torque of (6,6,6) becomes (3,1.5,0). The two unscaled modes are
    // turned in and back again, which leaves them as they were but for rounding.
    PxVec3 local = frame.rotateInv(torque);
    if (scaled)
        for (int a = 0; a < 3; ++a)
            local[a] = m_Inertia[a] > 0 ? local[a] / m_Inertia[a] : 0.0f;
    const PxVec3 change = frame.rotate(local);
    if (mode == PxForceMode::eFORCE || mode == PxForceMode::eACCELERATION)
        m_Torque += change;
    else
        m_AngularImpulse += change;
    if (autowake)
        wakeUp();
    return true;
}

// Empties both sums, the lasting force and the one-time impulse, so modes added through addForce
// are all dropped.
void PxRigidDynamic::clearForce()
{
    m_Force = PxVec3();
    m_Impulse = PxVec3();
}

void PxRigidDynamic::clearTorque()
{
    m_Torque = PxVec3();
    m_AngularImpulse = PxVec3();
}

void PxRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    m_BodyFlags = value ? PxU8(m_BodyFlags | flag) : PxU8(m_BodyFlags & ~flag);
    if (flag == PxRigidBodyFlag::eKINEMATIC)
    {
        // A target set before the switch is dropped whichever way the flag goes, so a body made
        // kinematic again does not jump to an old pose.
        m_HasTarget = false;
        if (value)
            m_LinearVelocity = m_AngularVelocity = PxVec3();
        // Runs after m_BodyFlags has changed, so that the shapes are filtered again by the body's
        // new state.
        if (m_Scene)
            for (PxShape* shape : m_Shapes)
                KitSceneRefilterShape(*m_Scene, *shape);
        wakeUp();
    }
}

bool PxRigidDynamic::setKinematicTarget(const PxTransform& target)
{
    if (!(m_BodyFlags & PxRigidBodyFlag::eKINEMATIC))
    {
        KIT_INVALID_OPERATION("PxRigidDynamic::setKinematicTarget: the body is not kinematic");
        return false;
    }
    if (!target.isValid())
    {
        KIT_INVALID("PxRigidDynamic::setKinematicTarget: invalid pose");
        return false;
    }
    m_Target = target;
    m_HasTarget = true;
    wakeUp();
    return true;
}

// Leaves the output untouched and returns false when there is no pending target.
bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!(m_BodyFlags & PxRigidBodyFlag::eKINEMATIC) || !m_HasTarget)
        return false;
    target = m_Target;
    return true;
}

void PxRigidDynamic::wakeUp()
{
    m_Sleeping = false;
    m_Resting = false;
    // Raises the counter to at least 0.4 but never shortens it: 0.1 becomes 0.4, and 2.0 set
    // through setWakeCounter stays 2.0.
    m_WakeCounter = std::max(m_WakeCounter, 0.4f);
}

void PxRigidDynamic::putToSleep()
{
    if (m_BodyFlags & PxRigidBodyFlag::eKINEMATIC)
    {
        KIT_INVALID_OPERATION("PxRigidDynamic::putToSleep: not allowed on a kinematic body");
        return;
    }
    m_Sleeping = true;
    m_Resting = true;
    m_WakeCounter = 0;
    // Velocities and gathered forces are cleared too, so that nothing left over moves the body
    // when it is woken later.
    m_LinearVelocity = m_AngularVelocity = PxVec3();
    clearForce();
    clearTorque();
}

bool PxRigidDynamic::setWakeCounter(float seconds)
{
    if (!KitFinite(seconds) || seconds < 0)
    {
        KIT_INVALID("PxRigidDynamic::setWakeCounter: must be finite and at least 0");
        return false;
    }
    m_WakeCounter = seconds;
    // A positive time wakes the body; 0 only clears the counter and does not put it to sleep,
    // which is the work of putToSleep.
    if (seconds > 0)
        m_Sleeping = false;
    return true;
}

bool PxRigidDynamic::setSleepThreshold(float threshold)
{
    if (!KitFinite(threshold) || threshold < 0)
    {
        KIT_INVALID("PxRigidDynamic::setSleepThreshold: must be finite and at least 0");
        return false;
    }
    m_SleepThreshold = threshold;
    return true;
}

bool PxRigidDynamic::setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations)
{
    if (positionIterations < 1 || positionIterations > 255 || velocityIterations > 255)
    {
        KIT_INVALID("PxRigidDynamic::setSolverIterationCounts: position iterations 1..255, velocity 0..255");
        return false;
    }
    m_PositionIterations = positionIterations;
    m_VelocityIterations = velocityIterations;
    return true;
}

// ---- tasks

void PxTaskManager::submit(PxBaseTask& task)
{
    if (m_Dispatcher)
        m_Dispatcher->submitTask(task);
    else
    {
        // Without a dispatcher the task runs on the calling thread and is finished before submit
        // returns, so a caller must not hold a lock that the task needs.
        task.run();
        task.release();
    }
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    // Copies no more than the buffer holds and says how many were copied; with 6 contacts and room
    // for 4, the last 2 are left out.
    const PxU32 count = std::min(bufferSize, contactCount);
    for (PxU32 i = 0; i < count; ++i)
        userBuffer[i] = contactPoints[i];
    return count;
}
} // namespace physx
