/*
 * Copies sprite mesh data out to scripts and writes whole vertex channels back in. Reading runs in
 * two stages: the Read functions copy from an acquired mesh block into a std::vector and release
 * the block, then the Get functions copy that vector into a managed array. The reference is
 * therefore gone before the array is created, and a failed array allocation can't leave it held.
 * Writing works directly on the mesh it is given and takes no reference of its own.
 */
#include "Runtime/2D/Common/SpriteDataAccess.h"

#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// A channel without two floats per vertex reads as zero vectors.
std::vector<Vector2f> ReadChannel2D(const SharedMeshData& mesh, int32_t channel)
{
    const VertexData& vertices = mesh.m_VertexData;
    std::vector<Vector2f> result(vertices.GetVertexCount(), Vector2f(0, 0));
    if (!SpriteChannelHoldsFloats(vertices, channel, 2))
        return result;
    // Only the first two floats of each element are copied, so a position loses its z. A null
    // element keeps its zero vector.
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
        if (const uint8_t* element = vertices.GetChannelPointer(channel, i))
            std::memcpy(&result[i], element, sizeof(Vector2f));
    return result;
}

// The copy must finish before Release, since the block may not outlive the reference.
std::vector<Vector2f> ReadHeld(const Sprite& sprite, int32_t channel)
{
    SharedMeshData* mesh = sprite.GetRenderData().AcquireMeshData();
    std::vector<Vector2f> result = ReadChannel2D(*mesh, channel);
    mesh->Release();
    return result;
}

ScriptingArrayPtr ToVector2Array(const std::vector<Vector2f>& values)
{
    ScriptingArrayPtr array = NewArrayOrRaise(GetCoreScriptingClasses().Class(kCore_Vector2), sizeof(Vector2f), int64_t(values.size()));
    // An empty array has no element 0 whose address could be taken.
    if (array != nullptr && !values.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(Vector2f)), values.data(), values.size() * sizeof(Vector2f));
    return array;
}

// Bytes per vertex a channel takes from the caller's data.
uint32_t ChannelElementSize(int32_t channel)
{
    switch (channel)
    {
        case kVertexAttrPosition:
        case kVertexAttrNormal: return 12;
        case kVertexAttrTangent: return 16;
        case kVertexAttrColor: return 4;
        case kVertexAttrBlendWeights: return sizeof(BoneWeights4);
        default: return 8;
    }
}
}

std::vector<Vector2f> ReadSpriteVertices(const Sprite& sprite)
{
    return ReadHeld(sprite, kVertexAttrPosition);
}

std::vector<uint16_t> ReadSpriteIndices(const Sprite& sprite)
{
    SharedMeshData* mesh = sprite.GetRenderData().AcquireMeshData();
    // The buffer holds bytes, so 12 bytes become 6 indices.
    std::vector<uint16_t> result(mesh->m_IndexBuffer.size() / 2);
    if (!result.empty())
        std::memcpy(result.data(), mesh->m_IndexBuffer.data(), result.size() * 2);
    mesh->Release();
    return result;
}

std::vector<Vector2f> ReadSpriteUVs(Sprite& sprite)
{
    // Refreshing comes before the block is acquired, so the copy sees the updated coordinates;
    // this is why the sprite can't be const here.
    sprite.RefreshRenderData(true);
    return ReadHeld(sprite, kVertexAttrTexCoord0);
}

ScriptingArrayPtr GetSpriteVertices(const Sprite& sprite)
{
    return ToVector2Array(ReadSpriteVertices(sprite));
}

ScriptingArrayPtr GetSpriteIndices(const Sprite& sprite)
{
    const std::vector<uint16_t> indices = ReadSpriteIndices(sprite);
    // The element size of 2 has to agree with UInt16 here and in the copy below.
    ScriptingArrayPtr array = NewArrayOrRaise(ScriptingGetCorlibClass("System", "UInt16"), 2, int64_t(indices.size()));
    if (array != nullptr && !indices.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, 2), indices.data(), indices.size() * 2);
    return array;
}

ScriptingArrayPtr GetSpriteUVs(Sprite& sprite)
{
    return ToVector2Array(ReadSpriteUVs(sprite));
}

// Checks the channel, adds it if the mesh lacks it, checks its size and only then copies. The data
// must be tightly packed with one element for each vertex: positions for 4 vertices take 48 bytes.
void SetSpriteChannel(SharedMeshData& mesh, int32_t channel, const void* data)
{
    // This has to precede the shift below, which is undefined for a negative channel.
    if (channel < 0 || channel > kVertexAttrBlendWeights)
    {
        ErrorString("Trying to write to an invalid channel from Sprite");
        return;
    }
    VertexData& vertices = mesh.m_VertexData;
    // Weights and indices are wanted together, so a mesh with just one of them still gets the
    // other.
    const uint32_t wanted = channel == kVertexAttrBlendWeights ? kSkinningChannelsMask : 1u << channel;
    // The vertex count stays the same and only the missing channel bits are passed.
    if ((vertices.GetChannelMask() & wanted) != wanted)
        vertices.Resize(vertices.GetVertexCount(), wanted & ~vertices.GetChannelMask(), 0, kSingleStreamOrder, kDefaultChannelFormats);
    const uint32_t size = ChannelElementSize(channel);
    // A loaded mesh may lay a channel out smaller than the element: nothing is written past it.
    const bool fits = channel == kVertexAttrBlendWeights ? vertices.GetChannel(kVertexAttrBlendWeights).GetSize() >= 16 &&
                                                               vertices.GetChannel(kVertexAttrBlendIndices).GetSize() >= 16
                                                         : vertices.GetChannel(channel).GetSize() >= size;
    if (!fits)
    {
        ErrorString("Trying to write to a channel too small for its elements from Sprite");
        return;
    }
    const uint8_t* source = static_cast<const uint8_t*>(data);
    // The source advances by the caller's element size, while each destination comes from the
    // mesh's own layout.
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i, source += size)
    {
        if (channel == kVertexAttrBlendWeights)
        {
            // Weights into channel 12, indices into channel 13.
            std::memcpy(vertices.GetChannelPointer(kVertexAttrBlendWeights, i), source, 16);
            std::memcpy(vertices.GetChannelPointer(kVertexAttrBlendIndices, i), source + 16, 16);
        }
        else
            std::memcpy(vertices.GetChannelPointer(channel, i), source, size);
    }
}
