#pragma once
// The stored shapes of the math struct rows of managed fields: the type name of the node, its
// version and flags, and its members, each a 4-byte leaf of one type or (for the bounds) a struct
// of its own. The managed structs hold the members in this order, so a member's bytes lie at its
// index times its size. Type-tree generation describes the rows by them, tolerant reading reads
// the rows whose engine value has no transfer of its own by them.
#include <cstdint>
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"

namespace managed_value_shape
{
struct StructShape
{
    const char* typeName;
    int32_t version;
    int32_t metaFlags;
    const char* const* names;
    int32_t count;
    const char* leafType;
    int32_t leafMetaFlags;
    const StructShape* component;
    bool alignAfter;
};

inline constexpr const char* kXYZW[] = {"x", "y", "z", "w"};
inline constexpr const char* kRGBA[] = {"r", "g", "b", "a"};
inline constexpr const char* kRectNames[] = {"x", "y", "width", "height"};
inline constexpr const char* kBoundsNames[] = {"m_Center", "m_Extent"};
inline constexpr const char* kBoundsIntNames[] = {"m_Position", "m_Size"};
inline constexpr const char* kMatrixNames[] = {
    "e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
inline constexpr const char* kHarmonicsNames[] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
                                                  "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
                                                  "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
inline constexpr const char* kColor32Names[] = {"rgba"};
inline constexpr const char* kBitsNames[] = {"m_Bits"};
inline constexpr const char* kIdNames[] = {"id"};

inline constexpr StructShape kVector3Shape{"Vector3f", 1, kMetaFlowStyle, kXYZW, 3, "float", 0, nullptr, false};
inline constexpr StructShape kInt3Shape{"int3_storage", 1, kMetaFlowStyle, kXYZW, 3, "int", 0, nullptr, false};

constexpr StructShape StructShapeOf(int row)
{
    switch (row)
    {
        case kRowVector3: return kVector3Shape;
        case kRowVector3Int: return kInt3Shape;
        case kRowVector2: return {"Vector2f", 1, kMetaFlowStyle, kXYZW, 2, "float", 0, nullptr, false};
        case kRowVector2Int: return {"int2_storage", 1, kMetaFlowStyle, kXYZW, 2, "int", 0, nullptr, false};
        case kRowQuaternion: return {"Quaternionf", 1, kMetaFlowStyle, kXYZW, 4, "float", 0, nullptr, false};
        case kRowColor: return {"ColorRGBA", 1, kMetaFlowStyle, kRGBA, 4, "float", 0, nullptr, false};
        case kRowBounds: return {"AABB", 1, 0, kBoundsNames, 2, nullptr, 0, &kVector3Shape, false};
        case kRowBoundsInt: return {"BoundsInt", 1, 0, kBoundsIntNames, 2, nullptr, 0, &kInt3Shape, false};
        case kRowVector4: return {"Vector4f", 1, kMetaFlowStyle, kXYZW, 4, "float", 0, nullptr, false};
        case kRowRect: return {"Rectf", 2, 0, kRectNames, 4, "float", 0, nullptr, false};
        case kRowRectInt: return {"RectInt", 1, 0, kRectNames, 4, "int", 0, nullptr, false};
        case kRowMatrix4x4: return {"Matrix4x4f", 1, 0, kMatrixNames, 16, "float", 0, nullptr, false};
        case kRowColor32: return {"ColorRGBA", 2, 0, kColor32Names, 1, "unsigned int", kMetaInternalNode, nullptr, false};
        case kRowLayerMask: return {"BitField", 1, 0, kBitsNames, 1, "unsigned int", 0x400001, nullptr, true};
        case kRowPropertyName: return {"string", 1, 0, kIdNames, 1, "int", 0, nullptr, true};
        case kRowSphericalHarmonicsL2: return {"SphericalHarmonicsL2", 1, 0, kHarmonicsNames, 27, "float", 0, nullptr, false};
        default: return {nullptr, 1, 0, nullptr, 0, nullptr, 0, nullptr, false};
    }
}

// Bytes of one value of the shape.
constexpr int32_t StructShapeBytes(const StructShape& shape)
{
    return shape.count * (shape.component != nullptr ? StructShapeBytes(*shape.component) : 4);
}
}
