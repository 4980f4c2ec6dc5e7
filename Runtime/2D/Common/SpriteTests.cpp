/*
 * Checks sprites from their generated mesh up to their stored form, including shared blocks,
 * unusual channel layouts, old versions and damaged data. Most sprites come from the fixture's
 * MakeSprite, whose mesh starts geometry-dirty with zero UVs, so the tests refresh it or use a
 * reader that does. Sprites made directly are added to m_Sprites so that TearDown destroys them.
 * Old versions are imitated by small structs that write the earlier fields and are then read into
 * the present types.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/Mesh/MeshTransfer.h"
#include "Runtime/2D/Common/SpriteTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using serialize_test::AppendInt32;
using serialize_test::ReadBytes;
using serialize_test::WriteBytes;

namespace
{
// The box stores a centre and half sizes, so its sides are centre minus and plus extent. The half
// depth is 0.1 even for an empty sprite.
void ExpectBox(const AABB& box, float minX, float maxX, float minY, float maxY)
{
    EXPECT_FLOAT_EQ(minX, box.m_Center.x - box.m_Extent.x);
    EXPECT_FLOAT_EQ(maxX, box.m_Center.x + box.m_Extent.x);
    EXPECT_FLOAT_EQ(minY, box.m_Center.y - box.m_Extent.y);
    EXPECT_FLOAT_EQ(maxY, box.m_Center.y + box.m_Extent.y);
    EXPECT_FLOAT_EQ(0.1f, box.m_Extent.z);
}
}

TEST_F(SpriteTest, BoundsFollowRectPivotAndFlips)
{
    Sprite& empty = *Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
    m_Sprites.push_back(&empty);
    ExpectBox(empty.CalculateBounds(false, false, false), 0, 0, 0, 0);
    EXPECT_NE(0u, empty.GetSpriteID());

    // The pivot gives an offset of (200 * -0.5, 0) = (-100, 0). At 100 pixels per unit x runs from
    // (-100 + 100) / 100 = 0 to (100 + 100) / 100 = 2, and flipping x negates that to -2 to 0. The
    // bounds need no texture.
    Sprite& sprite = MakeSprite(nullptr, Rectf(0, 0, 200, 100), Vector2f(0, 0.5f));
    ExpectBox(sprite.CalculateBounds(false, false, false), 0, 2, -0.5f, 0.5f);
    ExpectBox(sprite.CalculateBounds(true, false, false), -2, 0, -0.5f, 0.5f);
    // Conservative bounds are centred on the pivot and reach the far side both ways.
    ExpectBox(sprite.CalculateBounds(false, false, true), -2, 2, -0.5f, 0.5f);
}

TEST_F(SpriteTest, TheFullRectangleMeshLiesAroundThePivotAndItsUVsFollowTheTexture)
{
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32);
    // Four pixels at 4 pixels per unit put the corners at 2 / 4 = 0.5 around the centred pivot.
    // Going back, -0.5 * 4 + 2 is pixel 0 and 0.5 * 4 + 2 is pixel 4, hence UVs of 0 and 1.
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4.0f);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), ReadSpriteIndices(sprite));
    const std::vector<Vector2f> positions = ReadSpriteVertices(sprite);
    EXPECT_EQ((std::vector<Vector2f>{{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}}), positions);
    // Still geometry-dirty: the UV reader regenerates them first.
    EXPECT_FALSE(sprite.IsRenderDataClean());
    EXPECT_EQ((std::vector<Vector2f>{{0, 1}, {1, 1}, {0, 0}, {1, 0}}), ReadSpriteUVs(sprite));
    EXPECT_TRUE(sprite.IsRenderDataClean());
    const SharedMeshData& mesh = sprite.GetRenderData().GetMeshData();
    ASSERT_EQ(1u, mesh.m_SubMeshes.size());
    EXPECT_EQ(6u, mesh.m_SubMeshes[0].indexCount);
    EXPECT_EQ(kSpriteMeshChannels, mesh.m_VertexData.GetChannelMask());
}

TEST_F(SpriteTest, PackingRotationMirrorsInsideTheCoveredPartOrLeavesTheUVs)
{
    Texture2D& texture = Make(8, 4, kTexFormatRGBA32);
    // The left half of the texture.
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4.0f);
    SpriteRenderData& rd = sprite.GetRenderData();
    // Value 1 mirrors x only. The covered part is pixels 0 to 4 of 8, so u becomes 0.5 - u and the
    // values 0 and 0.5 swap, while v stays.
    rd.settingsRaw = 1u << kSpritePackingRotationShift;
    rd.RefreshUVs(true, sprite.m_Pivot, sprite.m_Rect);
    EXPECT_EQ((std::vector<Vector2f>{{0.5f, 1}, {0, 1}, {0.5f, 0}, {0, 0}}), UVs(rd.GetMeshData()));
    // Value 4 is past the mirrored range, so the refresh leaves the UVs of the previous step in
    // place and the expected list is the same. Force is needed because that step cleared the
    // geometry flag.
    rd.settingsRaw = 4u << kSpritePackingRotationShift;
    rd.RefreshUVs(true, sprite.m_Pivot, sprite.m_Rect);
    EXPECT_EQ((std::vector<Vector2f>{{0.5f, 1}, {0, 1}, {0.5f, 0}, {0, 0}}), UVs(rd.GetMeshData()));
}

TEST_F(SpriteTest, WritingUVsIntoOneOfTwoSharersLeavesTheOtherAlone)
{
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32);
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4.0f);
    SpriteRenderData copy(sprite.GetRenderData());
    EXPECT_EQ(&copy.GetMeshData(), &sprite.GetRenderData().GetMeshData());
    // The refresh writes UVs, so it first moves the sprite to a block of its own. The copy keeps
    // the old one with the zero UVs of GenerateFullRectMesh, while vertex 3, the bottom right
    // corner, becomes (1, 0) in the new one.
    ASSERT_TRUE(sprite.RefreshRenderData(false));
    EXPECT_NE(&copy.GetMeshData(), &sprite.GetRenderData().GetMeshData());
    EXPECT_EQ(std::vector<Vector2f>(4, Vector2f(0, 0)), UVs(copy.GetMeshData()));
    EXPECT_EQ(Vector2f(1, 0), UVs(sprite.GetRenderData().GetMeshData())[3]);
}

TEST_F(SpriteTest, RefreshingWithADestroyedTextureFailsUnlessSettingsBit8)
{
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
    Sprite& sprite = MakeSprite(texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f));
    // The sprite's reference now leads to no texture: the refresh fails and the outer UVs fall
    // back to the full 0 to 1 range. The settings bit lets the refresh succeed all the same.
    DestroySingleObject(texture);
    EXPECT_FALSE(sprite.RefreshRenderData(false));
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite.GetOuterUVs());
    sprite.GetRenderData().settingsRaw |= kSpriteRefreshWithoutTexture;
    EXPECT_TRUE(sprite.RefreshRenderData(false));
}

TEST_F(SpriteTest, OuterAndInnerUVsTakeTheBorderInsideTheTextureRect)
{
    Texture2D& texture = Make(8, 8, kTexFormatRGBA32);
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    // Two pixels of border on an 8-pixel side put the inner edges at 2 / 8 = 0.25 and 6 / 8 =
    // 0.75. The outer UVs ignore the border.
    sprite.m_Border = Vector4f(2, 2, 2, 2);
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite.GetOuterUVs());
    EXPECT_EQ(Vector4f(0.25f, 0.25f, 0.75f, 0.75f), sprite.GetInnerUVs());
}

TEST_F(SpriteTest, WritingBoneWeightsAddsBothSkinChannelsAndKeepsPositionsAndUVs)
{
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32);
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4.0f);
    const std::vector<Vector2f> uvs = ReadSpriteUVs(sprite);
    const std::vector<Vector2f> positions = ReadSpriteVertices(sprite);
    std::vector<BoneWeights4> weights(4);
    // Every vertex has full weight on the bone numbered like itself, so vertex 3 must come back
    // with index 3.
    for (int i = 0; i < 4; ++i)
        weights[size_t(i)] = {{1.0f, 0, 0, 0}, {i, 0, 0, 0}};
    SpriteRenderData& rd = sprite.GetRenderData();
    SharedMeshData* mesh = rd.AcquireWritableMeshData();
    SetSpriteChannel(*mesh, kVertexAttrBlendWeights, weights.data());
    // Writing the weights channel also creates and fills the index channel, as BoneWeights4 holds
    // both.
    EXPECT_EQ(kSpriteMeshChannels | kSkinningChannelsMask, mesh->m_VertexData.GetChannelMask());
    int32_t index;
    std::memcpy(&index, mesh->m_VertexData.GetChannelPointer(kVertexAttrBlendIndices, 3), sizeof(index));
    EXPECT_EQ(3, index);
    {
        ScopedLogCapture log;
        SetSpriteChannel(*mesh, 13, weights.data());
        EXPECT_EQ(std::vector<std::string>{"Trying to write to an invalid channel from Sprite"}, Messages(log));
    }
    mesh->Release();
    EXPECT_EQ(positions, ReadSpriteVertices(sprite));
    // Read straight from the block, without the refresh of ReadSpriteUVs, so this shows that the
    // UVs survived the change of layout.
    EXPECT_EQ(uvs, UVs(rd.GetMeshData()));
}

// A loaded mesh may lay its channels out smaller than the elements the data access reads and
// writes: positions of two half floats and UVs of one float read as zero vectors, regenerating
// the UVs writes none, and writes of positions or bone weights into channels too small for them leave every byte as it was and log.
TEST_F(SpriteTest, ChannelsSmallerThanTheirElementsReadAsZerosAndTakeNoWrites)
{
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32);
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f));
    SharedMeshData* mesh = sprite.GetRenderData().AcquireWritableMeshData();
    VertexData& vertices = mesh->m_VertexData;
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.entries[kVertexAttrPosition] = {kChannelFormatFloat16, 2};
    formats.entries[kVertexAttrTexCoord0] = {kChannelFormatFloat, 1};
    formats.entries[kVertexAttrBlendWeights] = {kChannelFormatFloat, 1};
    const uint32_t mask = vertices.GetChannelMask();
    // The first call removes the channels and the second adds them again, so they are laid out
    // anew in the smaller formats.
    vertices.Resize(4, 0, mask, kSingleStreamOrder, formats);
    vertices.Resize(4, mask | kSkinningChannelsMask, 0, kSingleStreamOrder, formats);
    // A non-zero pattern makes a stray write show up and tells a zero vector returned by a reader
    // from bytes really read.
    std::memset(vertices.GetDataPtr(), 0x5A, size_t(vertices.GetDataSize()));
    const std::vector<uint8_t> before(vertices.GetDataPtr(), vertices.GetDataPtr() + vertices.GetDataSize());
    // Without this release the regeneration below would find two references and work on a copy of
    // the block.
    mesh->Release();

    EXPECT_EQ(std::vector<Vector2f>(4, Vector2f(0, 0)), ReadSpriteVertices(sprite));
    // UVs are regenerated first, which writes none into the one-float channel.
    sprite.MarkRenderDataDirty();
    EXPECT_EQ(std::vector<Vector2f>(4, Vector2f(0, 0)), ReadSpriteUVs(sprite));
    mesh = sprite.GetRenderData().AcquireWritableMeshData();
    const VertexData& read = mesh->m_VertexData;
    EXPECT_TRUE(before == std::vector<uint8_t>(read.GetDataPtr(), read.GetDataPtr() + read.GetDataSize()));
    const std::vector<Vector3f> positions(4, Vector3f(1, 2, 3));
    const std::vector<BoneWeights4> weights(4, BoneWeights4{{1.0f, 0, 0, 0}, {0, 0, 0, 0}});
    // A position needs three floats and a set of weights four. Neither fits its channel here, so
    // the write is refused before a byte changes.
    for (const auto& [channel, data] : {std::pair<int32_t, const void*>{kVertexAttrPosition, positions.data()},
                                        std::pair<int32_t, const void*>{kVertexAttrBlendWeights, weights.data()}})
    {
        ScopedLogCapture log;
        SetSpriteChannel(*mesh, channel, data);
        EXPECT_EQ(std::vector<std::string>{"Trying to write to a channel too small for its elements from Sprite"}, Messages(log)) << channel;
        EXPECT_TRUE(before == std::vector<uint8_t>(read.GetDataPtr(), read.GetDataPtr() + read.GetDataSize())) << channel;
    }
    mesh->Release();
}

// ------------------------------------------------------------------------------------------
// The stored form

namespace
{
// Render data as version 1 stored it: separate vertices (with UVs) and 16-bit indices.
struct OldSpriteVertex
{
    // The type name is that of the present struct while the version below is 1, so the reader
    // takes the data for an old SpriteVertex.
    static constexpr const char* kSerializedTypeName = "SpriteVertex";
    Vector3f pos;
    Vector2f uv;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};
// Stores no sub-meshes, so the single one checked later must come from the upgrade. The rectangle
// differs from the zero default to show that fields after the lists are still read.
struct OldSpriteRenderData
{
    static constexpr const char* kSerializedTypeName = "SpriteRenderData";
    std::vector<OldSpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect{1, 2, 3, 4};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
    }
};
// The strip flag holds 5 rather than 1, so the later check for topology 1 shows that the value is
// not simply copied over.
struct OldSubMesh
{
    static constexpr const char* kSerializedTypeName = "SubMesh";
    uint32_t firstByte = 0, indexCount = 3, isTriStrip = 5;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};
}

TEST_F(SpriteTest, VersionOneRenderDataAndSubMeshesUpgrade)
{
    OldSpriteRenderData old;
    // u grows by 0.25 per vertex, so vertex 3 carries 0.75 and a shifted copy would be noticed.
    for (int i = 0; i < 4; ++i)
        old.vertices.push_back({Vector3f(float(i), 0, 0), Vector2f(0.25f * float(i), 1)});
    old.indices = {0, 1, 2, 2, 1, 3};
    SpriteRenderData rd(kMemSprites);
    serialize_test::ReadTolerantly(serialize_test::Store(old), rd);
    const SharedMeshData& mesh = rd.GetMeshData();
    EXPECT_EQ(4u, mesh.m_VertexData.GetVertexCount());
    EXPECT_EQ(kSpriteMeshChannels, mesh.m_VertexData.GetChannelMask());
    EXPECT_EQ(12u, mesh.m_IndexBuffer.size());
    ASSERT_EQ(1u, mesh.m_SubMeshes.size());
    EXPECT_EQ(6u, mesh.m_SubMeshes[0].indexCount);
    EXPECT_EQ(0, mesh.m_SubMeshes[0].topology);
    EXPECT_EQ(Vector2f(0.75f, 1), UVs(mesh)[3]);
    EXPECT_EQ(Rectf(1, 2, 3, 4), rd.textureRect);

    OldSubMesh strip;
    SubMesh subMesh;
    serialize_test::ReadTolerantly(serialize_test::Store(strip), subMesh);
    EXPECT_EQ(1, subMesh.topology);
    EXPECT_EQ(3u, subMesh.indexCount);
}

TEST_F(SpriteTest, ABinaryRoundTripReproducesEveryField)
{
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32);
    // The width, height and pivot are unequal, so the offset (3 * -0.25, 2 * 0.25) = (-0.75, 0.5)
    // would reveal swapped axes.
    Sprite& sprite = MakeSprite(&texture, Rectf(1, 2, 3, 2), Vector2f(0.25f, 0.75f), 50.0f);
    sprite.SetName("stamp");
    sprite.m_Border = Vector4f(1, 0, 1, 0);
    sprite.m_Extrude = 3;
    sprite.m_IsPolygon = true;
    sprite.m_RenderDataKey = {GUID{{1, 2, 3, 4}}, -7};
    sprite.m_AtlasTags.push_back(core::string("pages"));
    sprite.m_PhysicsShape.resize_initialized(2, dynamic_array<Vector2f>(kMemDynamicArray));
    sprite.m_PhysicsShape[0].push_back(Vector2f(1, 2));
    sprite.m_PhysicsShape[1].push_back(Vector2f(3, 4));
    sprite.m_PhysicsShape[1].push_back(Vector2f(5, 6));
    SpriteBone bone;
    bone.name = "root";
    bone.length = 2;
    bone.parentId = -1;
    sprite.m_Bones.push_back(bone);
    SpriteRenderData& rd = sprite.GetRenderData();
    // 0x41 sets bits 0 and 6, kSpritePacked and kSpriteMeshTight.
    rd.settingsRaw = 0x41;
    rd.downscaleMultiplier = 0.5f;
    rd.atlasRectOffset = Vector2f(3, 4);
    rd.secondaryTextures.push_back({PPtr<Texture2D>(&texture), core::string("_NormalMap")});

    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { sprite.VirtualRedirectTransfer(t); });
    Sprite& copy = *Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
    m_Sprites.push_back(&copy);
    // Starts true, so the false expected below must have been written by the read. A returned size
    // equal to the whole buffer shows that reader and writer agree on the padding too.
    bool outOfBounds = true;
    EXPECT_EQ(bytes.size(),
              ReadBytes(
                  bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); }, kNoTransferInstructionFlags, &outOfBounds));
    EXPECT_FALSE(outOfBounds);
    EXPECT_STREQ("stamp", copy.GetName());
    EXPECT_EQ(sprite.m_Rect, copy.m_Rect);
    EXPECT_EQ(sprite.m_Offset, copy.m_Offset);
    EXPECT_EQ(sprite.m_Border, copy.m_Border);
    EXPECT_EQ(sprite.m_Pivot, copy.m_Pivot);
    EXPECT_EQ(50.0f, copy.m_PixelsToUnits);
    EXPECT_EQ(3u, copy.m_Extrude);
    EXPECT_TRUE(copy.m_IsPolygon);
    EXPECT_EQ(sprite.m_RenderDataKey, copy.m_RenderDataKey);
    ASSERT_EQ(1u, copy.m_AtlasTags.size());
    EXPECT_EQ(core::string("pages"), copy.m_AtlasTags[0]);
    ASSERT_EQ(2u, copy.m_PhysicsShape.size());
    EXPECT_EQ(Vector2f(5, 6), copy.m_PhysicsShape[1][1]);
    ASSERT_EQ(1u, copy.m_Bones.size());
    EXPECT_EQ(core::string("root"), copy.m_Bones[0].name);
    EXPECT_EQ(2.0f, copy.m_Bones[0].length);
    const SpriteRenderData& read = copy.GetRenderData();
    EXPECT_EQ(rd.texture, read.texture);
    EXPECT_EQ(rd.textureRect, read.textureRect);
    EXPECT_EQ(rd.uvTransform, read.uvTransform);
    EXPECT_EQ(0x41u, read.settingsRaw);
    EXPECT_EQ(0.5f, read.downscaleMultiplier);
    EXPECT_EQ(Vector2f(3, 4), read.atlasRectOffset);
    ASSERT_EQ(1u, read.secondaryTextures.size());
    EXPECT_EQ(core::string("_NormalMap"), read.secondaryTextures[0].name);
    EXPECT_EQ(ReadSpriteVertices(sprite), ReadSpriteVertices(copy));
    EXPECT_EQ(ReadSpriteIndices(sprite), ReadSpriteIndices(copy));

    // The polygon flag is one byte and three of padding: the atlas key's GUID starts 4 bytes on.
    const std::vector<uint8_t> bools = WriteBytes([&](BinaryWriteTransfer& t) {
        t.Transfer(sprite.m_IsPolygon, "m_IsPolygon");
        t.Align();
        t.Transfer(sprite.m_RenderDataKey, "m_RenderDataKey");
    });
    // Flag and padding take 4 bytes, the GUID 16 and the number beside it 8, which makes 28. The
    // fifth byte is the first of the GUID, which is 1.
    ASSERT_EQ(4u + 16u + 8u, bools.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 1}), std::vector<uint8_t>(bools.begin(), bools.begin() + 5));

    // Cut short, the read stops at the end of the bytes and reports it.
    for (size_t cut : {bytes.size() / 2, bytes.size() - 3})
    {
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        Sprite& partial = *Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
        m_Sprites.push_back(&partial);
        ScopedLogCapture log;
        // Starts false this time, the opposite of the value expected after a cut in the middle or
        // 3 bytes before the end.
        outOfBounds = false;
        ReadBytes(
            truncated, [&](BinaryReadTransfer& t) { partial.VirtualRedirectTransfer(t); }, kNoTransferInstructionFlags, &outOfBounds);
        EXPECT_TRUE(outOfBounds) << cut;
    }
    // A count past the end sizes nothing.
    std::vector<uint8_t> huge;
    // The count claims 2147483632 elements with no bytes behind them, so the array must stay empty
    // instead of being sized by it.
    AppendInt32(huge, 0x7FFFFFF0);
    dynamic_array<uint8_t> indexBytes(kMemTempAlloc);
    ReadBytes(huge, [&](BinaryReadTransfer& t) { t.Transfer(indexBytes, "m_IndexBuffer"); });
    EXPECT_TRUE(indexBytes.empty());
}

TEST_F(SpriteTest, StoredVertexDataThatDoesNotFitItsBlockIsDroppedAndTheRestStillReads)
{
    struct Case
    {
        const char* name;
        uint32_t vertexCount;
        bool position;
        uint64_t dataSize;
    };
    // In the first case 100 positions of 12 bytes need 1200 bytes but only 48 are there. The
    // second has no channels, so its 2^30 vertices take no bytes and comparing sizes alone would
    // not catch them.
    for (const Case& c : {Case{"more vertices than bytes", 100, true, 4 * 12}, Case{"vertices without channels", 1u << 30, false, 0}})
    {
        SpriteRenderData stored(kMemSprites);
        stored.textureRect = Rectf(1, 2, 3, 4);
        SharedMeshData* mesh = stored.AcquireWritableMeshData();
        VertexData claimed;
        ChannelInfo channels[kVertexAttrCount] = {};
        if (c.position)
            channels[kVertexAttrPosition] = {0, 0, kChannelFormatFloat, 3};
        // Channels with the vertex count and the data size are set separately, which lets the
        // block claim more than it holds.
        claimed.SetStoredChannels(channels, kVertexAttrCount, 3, c.vertexCount);
        claimed.SetDataSize(c.dataSize);
        claimed.AllocateBuffer();
        mesh->m_VertexData.Swap(claimed);
        mesh->Release();
        const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { stored.Transfer(t); });

        SpriteRenderData read(kMemSprites);
        ScopedLogCapture log;
        bool outOfBounds = true;
        // The whole buffer is consumed although the vertex data is dropped, which is why the
        // rectangle stored after it still arrives intact.
        EXPECT_EQ(bytes.size(),
                  ReadBytes(
                      bytes, [&](BinaryReadTransfer& t) { read.Transfer(t); }, kNoTransferInstructionFlags, &outOfBounds))
            << c.name;
        EXPECT_FALSE(outOfBounds) << c.name;
        EXPECT_EQ(std::vector<std::string>{"The stored vertex data of a sprite does not fit its channel layout and was dropped."}, Messages(log))
            << c.name;
        EXPECT_EQ(0u, read.GetMeshData().m_VertexData.GetVertexCount()) << c.name;
        EXPECT_EQ(0u, read.GetMeshData().m_VertexData.GetChannelMask()) << c.name;
        EXPECT_EQ(Rectf(1, 2, 3, 4), read.textureRect) << c.name;
    }
}

TEST_F(SpriteTest, IndexBytesAreFollowedByTheirAlignment)
{
    // The array is stored as a 4-byte count followed by its bytes, and Align pads to a multiple of
    // 4. Six indices give 4 + 12 = 16 with no padding; three give 4 + 6 = 10, padded to 12.
    for (const auto& [count, size] : {std::pair<size_t, size_t>{6, 16}, {3, 12}})
    {
        dynamic_array<uint8_t> indexBytes(count * 2, kMemTempAlloc);
        const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) {
            t.Transfer(indexBytes, "m_IndexBuffer");
            t.Align();
        });
        EXPECT_EQ(size, bytes.size()) << count;
    }
}
