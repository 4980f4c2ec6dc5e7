/*
 * Turns a mesh's collision geometry into cooked PhysX data, either a convex hull or a triangle
 * mesh. CookMeshToStream does the extraction, transform and cooking; the other entry points wrap
 * it with a temporary stream. CreateCookedMesh has the SDK build a live object from that stream,
 * while CookMeshToBytes copies the stream out for the caller. Failure travels back as false or as
 * an empty KitMesh.
 */
#include "Modules/Physics/NxMeshCreation.h"
#include "Modules/Physics/ExtractDataFromMesh.h"
#include "Modules/Physics/MemoryStream.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Each text starts with ". " because it is appended straight after the closing quote of the mesh
// name. They are literals, so the caller frees nothing.
const char* ConvexFailureReason(physx::PxConvexMeshCookingResult::Enum result)
{
    switch (result)
    {
        case physx::PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED:
            return ". Couldn't pick 4 vertices that don't form a single zero-area triangle.";
        case physx::PxConvexMeshCookingResult::ePOLYGONS_LIMIT_REACHED:
            return ". Reached the maximum polygons limit (256). Consider simplifying your mesh.";
        case physx::PxConvexMeshCookingResult::eFAILURE:
            return ". An internal unspecified error has occured that could mean the Quickhull algorithm found the input mesh topologically "
                   "challenging. ";
        default: return ". Unexpected error happened.";
    }
}
} // namespace

void KitMesh::Release()
{
    if (convex != nullptr)
        convex->release();
    if (triangles != nullptr)
        triangles->release();
    // Clearing both pointers makes a second call harmless. Copies of the record share the same
    // pointers, so release through one copy only.
    convex = nullptr;
    triangles = nullptr;
}

bool CookMeshToStream(Mesh& mesh, bool convex, const Matrix3x3f& matrix, uint32_t transformFlags, MemoryStream& stream, bool skipWeld)
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles, remap;
    if (!ExtractCollisionData(mesh, vertices, triangles, remap, skipWeld))
        return false;
    if (transformFlags != 0)
        for (Vector3f& v : vertices)
            v = matrix.MultiplyVector3(v);
    if (convex)
    {
        physx::PxConvexMeshDesc desc;
        desc.points.count = physx::PxU32(vertices.size());
        desc.points.stride = sizeof(Vector3f);
        desc.points.data = vertices.data();
        desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 255;
        // Starts as eSUCCESS, so a failure that leaves it untouched gets the default reason text.
        physx::PxConvexMeshCookingResult::Enum result = physx::PxConvexMeshCookingResult::eSUCCESS;
        if (physx::PxCookConvexMesh(desc, stream, &result))
            return true;
        core::string message = "Failed to create Convex Mesh from source mesh \"";
        message += mesh.GetName();
        message += "\"";
        message += ConvexFailureReason(result);
        ErrorStringObject(message.c_str(), mesh.GetInstanceID());
        return false;
    }
    physx::PxTriangleMeshDesc desc;
    desc.points.count = physx::PxU32(vertices.size());
    desc.points.stride = sizeof(Vector3f);
    desc.points.data = vertices.data();
    // Three 32-bit indices make one triangle: 12 indices give a count of 4 with a stride of 12
    // bytes.
    desc.triangles.count = physx::PxU32(triangles.size() / 3);
    desc.triangles.stride = 3 * sizeof(uint32_t);
    desc.triangles.data = triangles.data();
    // A mirroring matrix reverses the winding, so the faces are flipped back. Flags of 4 transform
    // and flip; flags of 1 only transform.
    if (transformFlags & kCookOddNegativeScale)
        desc.flags = physx::PxMeshFlag::eFLIPNORMALS;
    // Unlike the hull path, a failure here logs nothing itself.
    return physx::PxCookTriangleMesh(desc, stream);
}

KitMesh CreateCookedMesh(Mesh& mesh, bool convex, const Matrix3x3f& matrix, uint32_t transformFlags, bool skipWeld)
{
    KitMesh made;
    physx::PxPhysics* physics = GetDynamicsSDK();
    if (physics == nullptr)
        return made;
    MemoryStream stream(4096, kMemTempAlloc);
    if (!CookMeshToStream(mesh, convex, matrix, transformFlags, stream, skipWeld))
        return made;
    // If the SDK returns null, the record simply stays empty, so callers check IsEmpty.
    if (convex)
        made.convex = physics->createConvexMesh(stream);
    else
        made.triangles = physics->createTriangleMesh(stream);
    return made;
}

KitMesh CreateKitMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix3x3f& matrix, uint32_t transformFlags)
{
    // kDefaultCookingOptions is 14 (8 + 4 + 2), so the defaults skip the weld; 6 would merge
    // duplicates.
    return CreateCookedMesh(mesh, convex, matrix, transformFlags, (cookingOptions & kCookingOptionSkipWeld) != 0);
}

bool CookMeshToBytes(Mesh& mesh, bool convex, const Matrix3x3f& matrix, uint32_t transformFlags, std::vector<uint8_t>& bytes)
{
    MemoryStream stream(4096, kMemTempAlloc);
    if (!CookMeshToStream(mesh, convex, matrix, transformFlags, stream))
    {
        // Swapping with a temporary gives up the capacity too, which clear() would keep.
        std::vector<uint8_t>().swap(bytes);
        return false;
    }
    // The copy is needed because the stream ends with this call.
    bytes.assign(stream.GetData(), stream.GetData() + stream.GetWrittenBytes());
    return true;
}
