// Writes the seed corpus of the cooked mesh reader's fuzz target: the cooked hulls of a
// tetrahedron, a cube's corners with its centre and a 200-point sphere cloud, and the cooked
// triangle mesh of a 6 x 6 grid of quads.
#include <cmath>
#include <string>
#include <vector>
#include "Modules/Physics/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// Each shape is cooked straight into a memory stream, and the bytes written there become one seed
// file named after the shape. The calls in main are joined with &&, so the first failed cook or
// write skips the shapes after it and gives exit code 1.
bool WriteCooked(const char* folder, const std::string& name, const std::vector<physx::PxVec3>& points)
{
    physx::PxConvexMeshDesc desc;
    desc.points.count = physx::PxU32(points.size());
    desc.points.data = points.data();
    desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
    MemoryStream stream(0, kMemPhysics);
    if (!physx::PxCookConvexMesh(desc, stream))
        return false;
    return fuzz_support::WriteSeed(folder, name, std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetWrittenBytes()));
}
bool WriteCookedGrid(const char* folder)
{
    std::vector<physx::PxVec3> points;
    std::vector<physx::PxU32> indices;
    // Seven points a side make six quads a side; heights alternate between 0 and 0.25, so the
    // surface is not flat.
    for (int z = 0; z <= 6; ++z)
        for (int x = 0; x <= 6; ++x)
            points.emplace_back(float(x), 0.25f * float((x + z) % 2), float(z));
    for (physx::PxU32 z = 0; z < 6; ++z)
        for (physx::PxU32 x = 0; x < 6; ++x)
        {
            // Rows are 7 points long, so one row on is +7: z = 1, x = 2 gives a = 9, b = 10, c =
            // 16, d = 17 and the triangles 9 16 10 and 10 16 17.
            const physx::PxU32 a = z * 7 + x, b = a + 1, c = a + 7, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    physx::PxTriangleMeshDesc desc;
    desc.points.count = physx::PxU32(points.size());
    desc.points.data = points.data();
    desc.triangles.count = physx::PxU32(indices.size() / 3);
    desc.triangles.data = indices.data();
    MemoryStream stream(0, kMemPhysics);
    return physx::PxCookTriangleMesh(desc, stream) &&
           fuzz_support::WriteSeed(folder, "grid", std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetWrittenBytes()));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::vector<physx::PxVec3> cube{physx::PxVec3(0, 0, 0)};
    // The three low bits of i pick the signs of x, y and z: i = 5 gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        cube.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    std::vector<physx::PxVec3> sphere;
    for (int i = 0; i < 200; ++i)
    {
        // The half step keeps y within -0.995..0.995, so r stays above zero and no point falls on
        // a pole.
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / 200.0f, r = std::sqrt(1.0f - y * y), a = 2.39996323f * float(i);
        sphere.emplace_back(r * std::cos(a), y, r * std::sin(a));
    }
    return WriteCooked(argv[1], "tetrahedron", {physx::PxVec3(0, 0, 0), physx::PxVec3(1, 0, 0), physx::PxVec3(0, 1, 0), physx::PxVec3(0, 0, 1)}) &&
                   WriteCooked(argv[1], "cube", cube) && WriteCooked(argv[1], "sphere", sphere) && WriteCookedGrid(argv[1])
               ? 0
               : 1;
}
