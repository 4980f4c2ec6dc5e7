/*
 * Copies a mesh's positions and triangle indices into the caller's vectors and, unless told to
 * skip it, welds vertices whose positions match bit for bit. The remap table starts as the
 * identity, is rewritten during the weld and then renumbers the triangles, so the three outputs
 * describe the same set of vertices.
 */
#include "Modules/Physics/ExtractDataFromMesh.h"
#include <cstring>
#include <unordered_map>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Positions merge when their bits are equal (so 0 and -0 stay apart, as a NaN does from itself).
struct PositionKey
{
    uint32_t bits[3];
    bool operator==(const PositionKey& other) const { return std::memcmp(bits, other.bits, sizeof(bits)) == 0; }
};
struct PositionHash
{
    size_t operator()(const PositionKey& key) const
    {
        return (size_t(key.bits[0]) * 73856093u) ^ (size_t(key.bits[1]) * 19349663u) ^ (size_t(key.bits[2]) * 83492791u);
    }
};
} // namespace

core::string DescribeMeshForCollision(const Mesh& mesh)
{
    core::string text = "Mesh asset path \"\"";
    text += " Mesh name \"";
    text += mesh.GetName();
    text += "\"";
    return text;
}

bool ExtractCollisionData(Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint32_t>& triangles, std::vector<uint32_t>& remap, bool skipWeld)
{
    // Emptied before the checks, so a false return leaves no data of an earlier mesh behind.
    vertices.clear();
    triangles.clear();
    remap.clear();
    const uint32_t count = mesh.GetVertexCount();
    if (count == 0)
        return false;
    if (!mesh.IsReadable())
    {
        core::string message = "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.";
        message += " ";
        message += DescribeMeshForCollision(mesh);
        ErrorStringObject(message.c_str(), mesh.GetInstanceID());
        return false;
    }
    vertices.resize(count);
    mesh.GetVertices(vertices.data());
    mesh.GetTriangles(triangles);
    remap.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        remap[i] = i;
    if (skipWeld)
        return true;
    std::unordered_map<PositionKey, uint32_t, PositionHash> first;
    first.reserve(count);
    std::vector<Vector3f> merged;
    merged.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        PositionKey key;
        std::memcpy(key.bits, &vertices[i], sizeof(key.bits));
        // emplace leaves an existing entry alone, so a repeated position gets the index of its
        // first copy: positions A, B, A give remap 0, 1, 0 and two merged vertices.
        auto found = first.emplace(key, uint32_t(merged.size()));
        if (found.second)
            merged.push_back(vertices[i]);
        remap[i] = found.first->second;
    }
    // An index of count or more has no remap entry and is kept as it is; it stays out of range,
    // since merged is never longer than count.
    for (uint32_t& index : triangles)
        if (index < count)
            index = remap[index];
    vertices.swap(merged);
    return true;
}
