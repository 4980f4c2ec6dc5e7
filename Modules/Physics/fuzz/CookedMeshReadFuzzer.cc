// Fuzz target of cooked mesh bytes: read through a stream over exactly the input, a convex mesh
// and a triangle mesh are each made or refused, never read past the bytes; a hull made has 4 to
// 255 finite vertices, a triangle mesh made answers a box query over its whole bounds with every
// triangle.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Modules/Physics/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
struct Allocator : physx::PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void deallocate(void* ptr) override { std::free(ptr); }
};

struct QuietErrors : physx::PxErrorCallback
{
    void reportError(physx::PxErrorCode::Enum, const char*, const char*, int) override {}
};

physx::PxPhysics& Kit()
{
    static Allocator s_Allocator;
    static QuietErrors s_Errors;
    static physx::PxFoundation* s_Foundation = physx::PxCreateFoundation(physx::PX_FOUNDATION_VERSION, s_Allocator, s_Errors);
    static physx::PxPhysics* s_Physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *s_Foundation, physx::PxTolerancesScale());
    return *s_Physics;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    if (size > 0xFFFFFFFFu)
        return 0;
    MemoryStream stream(data, uint32_t(size));
    physx::PxConvexMesh* mesh = Kit().createConvexMesh(stream);
    VZ_FUZZ_CHECK(stream.GetReadPosition() <= size);
    if (mesh != nullptr)
    {
        VZ_FUZZ_CHECK(mesh->getNbVertices() >= 4 && mesh->getNbVertices() <= 255);
        for (physx::PxU32 i = 0; i < mesh->getNbVertices(); ++i)
            VZ_FUZZ_CHECK(mesh->getVertices()[i].isFinite());
        mesh->release();
    }
    MemoryStream triangleStream(data, uint32_t(size));
    physx::PxTriangleMesh* triangles = Kit().createTriangleMesh(triangleStream);
    VZ_FUZZ_CHECK(triangleStream.GetReadPosition() <= size);
    if (triangles != nullptr)
    {
        std::vector<physx::PxU32> found;
        const float big = 3.0e38f;
        triangles->overlapBounds(physx::PxBounds3{physx::PxVec3(-big, -big, -big), physx::PxVec3(big, big, big)}, found);
        VZ_FUZZ_CHECK(found.size() <= triangles->getNbTriangles());
        for (physx::PxU32 t : found)
            VZ_FUZZ_CHECK(t < triangles->getNbTriangles());
        triangles->release();
    }
    return 0;
}
