#pragma once
// The quantised stored form of a mesh: positions, texture coordinates, normals, tangents,
// colours, bone weights and indices as bit-packed vectors (bits packed least significant first;
// item i of a vector of b bits starts at bit i x b of its data). Rotation curves of animation
// clips use the same vectors for their compressed form.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;

// Bits per value of each kind for a compression setting; -1 when the setting is off.
struct MeshCompressionPreset
{
    int32_t vertexBits;
    int32_t normalBits;
    int32_t uvBits;
    int32_t colorBits;
};
// Settings 0 (off) to 3 (high); settings above 3 take the row of 3.
const MeshCompressionPreset& GetMeshCompressionPreset(int32_t setting);

// Floats quantised over [start, start + range] with bitSize bits each (0-24).
struct PackedFloatVector
{
    static constexpr const char* kSerializedTypeName = "PackedBitVector";
    static constexpr uint8_t kMaxBitSize = 24;

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    // Packs numChunks chunks of itemCountInChunk consecutive floats, chunks chunkStride bytes
    // apart; with adjustBitSize the bit size grows by ceil(log2(range)) when that is positive.
    void PackFloats(const float* data, int32_t itemCountInChunk, int32_t chunkStride, int32_t numChunks, int32_t bitSize, bool adjustBitSize);
    // Writes numChunks chunks (-1: numItems / itemCountInChunk) from item startItem on; items past
    // the stored ones are not written.
    void UnpackFloats(float* out, int32_t itemCountInChunk, int32_t chunkStride, int32_t startItem = 0, int32_t numChunks = -1) const;
    // Whether the bit size is in range and the data holds every stored item.
    bool IsConsistent() const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unsigned integers of bitSize bits each, bitSize the bit length of the largest value.
struct PackedIntVector
{
    static constexpr const char* kSerializedTypeName = "PackedBitVector";
    static constexpr uint8_t kMaxBitSize = 32;

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    void PackInts(const uint32_t* values, uint32_t count);
    void PackInts(const uint16_t* values, uint32_t count);
    // numItems values, each masked to the bit size.
    void UnpackInts(uint32_t* out) const;
    void UnpackInts(uint16_t* out) const;
    // The value of item i (i below numItems).
    uint32_t GetItem(uint32_t i) const;
    bool IsConsistent() const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unit quaternions in 32 bits each: 3 flag bits (the index of the largest component, and
// whether it is negative), then the other three components in x, y, z, w order, 9 bits for the
// one following the largest and 10 bits for the others. The largest is rebuilt on unpacking.
struct PackedQuatVector
{
    static constexpr const char* kSerializedTypeName = "PackedBitVector";

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    void PackQuats(const Quaternionf* quaternions, uint32_t count);
    // numItems quaternions; items past the stored bytes read as zero bits.
    void UnpackQuats(Quaternionf* out) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

// The stored type names of the path curves of animation clips.
template<class T>
struct PathCurveTypeName;
template<>
struct PathCurveTypeName<Quaternionf>
{
    static constexpr const char* kName = "QuaternionCurve";
};
template<>
struct PathCurveTypeName<Vector3f>
{
    static constexpr const char* kName = "Vector3Curve";
};

// A curve of an animation clip with the transform path it animates. Stored as the curve, then
// the path (an int32 length, the bytes, padding to 4).
template<class T>
struct PathCurve
{
    static constexpr const char* kSerializedTypeName = PathCurveTypeName<T>::kName;

    core::string path{kMemString};
    AnimationCurveTpl<T> curve{kMemAnimation};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// A rotation curve of an animation clip, stored as "QuaternionCurve".
typedef PathCurve<Quaternionf> RotationCurve;

// A rotation curve in compressed form: key times in hundredths of a second as differences,
// values as packed quaternions, slopes in 6 bits (in-slopes only when every out-slope equals its
// in-slope). Weights and weighted modes are not kept.
struct CompressedAnimationCurve
{
    static constexpr const char* kSerializedTypeName = "CompressedAnimationCurve";

    core::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    static void CompressQuatCurve(CompressedAnimationCurve& compressed, const RotationCurve& curve);
    // Keys beyond the stored values or slopes get zero values or slopes.
    static void DecompressQuatCurve(const CompressedAnimationCurve& compressed, RotationCurve& curve);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

class CompressedMesh
{
public:
    static constexpr const char* kSerializedTypeName = "CompressedMesh";
    // Vertex and index counts that a vector of bit size 0 (every value equal, no data) may stand
    // for: such vectors cost no bytes, so their counts are bounded apart.
    static constexpr uint32_t kMaxUniformItems = 65536;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    void Compress(Mesh& mesh, const MeshCompressionPreset& preset);
    // Rebuilds the mesh's vertices, indices and bone weights; data whose counts disagree or whose
    // vectors do not hold their items logs "Corrupt compressed mesh" and leaves the mesh as it was.
    // Returns whether the vertices were decoded.
    bool Decompress(Mesh& mesh) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};
