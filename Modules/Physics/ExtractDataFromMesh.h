#pragma once
// The collision data of a mesh: its vertex positions and the triangles of all its sub-meshes,
// with duplicate positions merged unless asked not to. Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector3.h"

class Mesh;

// False (and nothing extracted) for a mesh without vertices; false with the error
// "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible."
// and the mesh's description for one that is not readable. remap gives, for each vertex of the
// mesh, the vertex it became.
bool ExtractCollisionData(Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint32_t>& triangles, std::vector<uint32_t>& remap, bool skipWeld);

// "Mesh asset path \"\" Mesh name \"<name>\"" (this player keeps no asset paths).
core::string DescribeMeshForCollision(const Mesh& mesh);
