/*
 * Each Transfer visits a record's fields in their stored order, giving every value a name, and the
 * same body serves whichever transfer object is passed in. Reordering or renaming calls therefore
 * changes the stored form. Sub-mesh data can also arrive in an older layout; StoredVersionIsAtMost
 * picks that branch at run time for readers able to answer the question, while the other transfer
 * types get false and follow the current layout.
 */
#pragma once
// The stored forms of the records a mesh's stored form holds: sub-meshes (version 2, and the
// strip flag of version 1), blend shapes, per-bone boxes and the four-bone weights of older data.
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/SkinningKernels.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<>
struct SerializeTraits<MinMaxAABB> : serialize_detail::PlainValueTraits<MinMaxAABB>
{
    static const char* GetTypeString() { return "MinMaxAABB"; }
    template<typename TransferFunction>
    static void Transfer(MinMaxAABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Min, "m_Min");
        transfer.Transfer(data.m_Max, "m_Max");
    }
};

template<>
struct SerializeTraits<BoneWeights4> : serialize_detail::PlainValueTraits<BoneWeights4>
{
    static const char* GetTypeString() { return "BoneWeights4"; }
    template<typename TransferFunction>
    static void Transfer(BoneWeights4& data, TransferFunction& transfer)
    {
        // All four weights come before the four bone indices. The name table follows the same
        // order: entries 0 to 3 name the weights, 4 to 7 the indices, so boneIndex[1] uses entry
        // 5.
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.weight[i], BoneWeights4::kSerializedFieldNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.boneIndex[i], BoneWeights4::kSerializedFieldNames[4 + i]);
    }
};

// Whether the tolerant reader reads data stored at the version or older; never for the others.
template<typename TransferFunction>
bool StoredVersionIsAtMost(TransferFunction& transfer, int32_t version)
{
    // The requires test is settled at compile time, so a transfer type without IsVersionAtMost
    // still compiles here.
    if constexpr (requires { transfer.IsVersionAtMost(version); })
        return transfer.IsVersionAtMost(version);
    return false;
}

template<typename TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}

template<typename TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // Padding after the flags keeps whatever follows this record on the alignment boundary; it is
    // part of the stored form.
    transfer.Align();
}

template<typename TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

template<typename TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Align();
    transfer.Transfer(shapes, "shapes");
    transfer.Align();
    transfer.Transfer(channels, "channels");
    transfer.Align();
    transfer.Transfer(fullWeights, "fullWeights");
    transfer.Align();
}

template<typename TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    // Version 2 stores topology where version 1 had the strip flag.
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    if (StoredVersionIsAtMost(transfer, 1))
    {
        // The zero start means a flag the reader does not fill in gives plain triangles. A stored
        // 1 gives a triangle strip; version 1 can express no other topology.
        uint32_t isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = isTriStrip != 0 ? kPrimitiveTopologyTriangleStrip : kPrimitiveTopologyTriangles;
    }
    else
        transfer.Transfer(topology, "topology");
    transfer.Transfer(baseVertex, "baseVertex");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}
