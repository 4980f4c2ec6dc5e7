#pragma once
// Cooking a mesh's collision data into the kit's convex or triangle meshes: into a byte stream,
// into bytes for the caller, or straight into a kit mesh. Main thread.
#include <cstdint>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Matrix3x3.h"

class Mesh;
class MemoryStream;

// A kit mesh of either kind (at most one of the two is set).
struct KitMesh
{
    physx::PxConvexMesh* convex = nullptr;
    physx::PxTriangleMesh* triangles = nullptr;
    bool IsEmpty() const { return convex == nullptr && triangles == nullptr; }
    // Releases the kit mesh and empties the record.
    void Release();
};

// Transform type bits that change cooking: any bit transforms the vertices by the matrix; the
// odd-negative-scale bit turns the triangles of a triangle mesh.
constexpr uint32_t kCookOddNegativeScale = 4;

// Extracts the collision data (duplicate positions merged unless skipWeld), transforms the
// vertices by the matrix when transformFlags is not 0 and cooks them into the stream: a hull of at
// most 255 vertices for convex, else a triangle mesh. A failed hull logs "Failed to create Convex
// Mesh from source mesh "<name>"" and the reason of the kit's result code (the mesh as context).
bool CookMeshToStream(Mesh& mesh, bool convex, const Matrix3x3f& matrix, uint32_t transformFlags, MemoryStream& stream, bool skipWeld = false);

// Cooks and reads back the kit mesh; empty when cooking or reading failed.
KitMesh CreateCookedMesh(Mesh& mesh, bool convex, const Matrix3x3f& matrix, uint32_t transformFlags, bool skipWeld);

// The cooking options' bits as this kit knows them: 8 skips merging duplicate vertices (the other
// bits choose cooking parameters this kit does not have).
constexpr int32_t kCookingOptionSkipWeld = 8;
constexpr int32_t kDefaultCookingOptions = 14;
KitMesh CreateKitMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix3x3f& matrix, uint32_t transformFlags);

// The cooked bytes (merging duplicates) into bytes; bytes is emptied and freed when cooking fails.
bool CookMeshToBytes(Mesh& mesh, bool convex, const Matrix3x3f& matrix, uint32_t transformFlags, std::vector<uint8_t>& bytes);
