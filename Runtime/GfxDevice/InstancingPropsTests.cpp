/*
 * Checks how instanced properties are recorded, sorted and merged into groups, and what the two
 * fills write, without creating a graphics device. Each test builds its own layout with
 * hand-picked buffers, offsets and strides. The fill tests then set up sheets or render nodes, run
 * one fill into plain byte vectors and read single values back. A value of instance i is expected
 * at i * stride + the property's offset, so the offsets in the checks must change together with
 * those passed to AddProperty.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/InstancingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Turns a text into the interned index that layouts and sheets use as key, so the same text gives
// the same key on both sides of a test.
int32_t Name(const char* text)
{
    return FastPropertyName(text).index;
}

// Buffers pre-filled with 0xCD so that unwritten bytes show.
struct TestBuffers
{
    // The outer index is the property's buffer index.
    std::vector<std::vector<uint8_t>> bytes;
    // Points into the storage of bytes, in the form the fills take. Resizing a vector in bytes, or
    // copying the struct, would leave these pointers aimed at other storage.
    std::vector<uint8_t*> pointers;

    TestBuffers(size_t count, size_t size)
        : bytes(count, std::vector<uint8_t>(size, 0xCD))
    {
        for (std::vector<uint8_t>& buffer : bytes)
            pointers.push_back(buffer.data());
    }
    // Copies the four bytes out instead of casting the pointer, which keeps the read valid for
    // whatever alignment or type the bytes were written with.
    float Float(size_t buffer, size_t offset) const
    {
        float value;
        std::memcpy(&value, bytes[buffer].data() + offset, 4);
        return value;
    }
    // Reads raw bits as T, for halves, integers and masks whose exact pattern matters. T must be
    // trivially copyable.
    template<typename T>
    T As(size_t buffer, size_t offset) const
    {
        T value;
        std::memcpy(&value, bytes[buffer].data() + offset, sizeof(T));
        return value;
    }
};
}

TEST(InstancingProps, AddPropertyRecordsNameTypeCountAndStride)
{
    // The first five columns go into AddProperty, the rest is what the entry must hold. The type
    // packs the shape above the kind: a half vector is 0x11, an integer scalar 0x02. Stride 0 asks
    // for a tightly packed one, element size times components, so three integers give 12 and a 2x2
    // float matrix 16; an explicit stride, like the 32 of _Tint, is kept.
    const struct
    {
        const char* name;
        int32_t dataType, rows, columns, stride;
        const char* storedName;
        uint8_t builtin, type, count;
        uint16_t storedStride;
    } cases[] = {
        {"vuzad_SHArArray", 0, 1, 4, 0, "vuzad_SHAr", 4, 0x10, 4, 16},
        {"vuzad_ObjectToWorldArray", 0, 4, 4, 0, "vuzad_ObjectToWorldArray", 14, 0x20, 16, 64},
        {"_Tint", 3, 1, 2, 32, "_Tint", 0xFF, 0x11, 2, 32},
        {"_Index", 5, 1, 1, 0, "_Index", 0xFF, 0x02, 1, 4},
        {"_Flags", 1, 1, 3, 0, "_Flags", 0xFF, 0x12, 3, 12},
        {"_Rotation", 0, 2, 2, 0, "_Rotation", 0xFF, 0x20, 4, 16},
    };
    for (const auto& c : cases)
    {
        InstancingProps props;
        const InstancedPropInfo* info = props.AddProperty(Name(c.name), 1, c.dataType, c.rows, c.columns, c.stride, 48);
        // Fatal on null because the checks below dereference the entry.
        ASSERT_NE(nullptr, info) << c.name;
        EXPECT_EQ(Name(c.storedName), info->name) << c.name;
        EXPECT_EQ(c.builtin, info->builtinIndex) << c.name;
        EXPECT_EQ(c.type, info->type) << c.name;
        EXPECT_EQ(c.count, info->componentCount) << c.name;
        EXPECT_EQ(c.storedStride, info->stride) << c.name;
        EXPECT_EQ(1, info->bufferIndex);
        EXPECT_EQ(48, info->offset);
    }
    // Booleans (2) and other types are not instanceable.
    InstancingProps props;
    EXPECT_EQ(nullptr, props.AddProperty(Name("_Bool"), 0, 2, 1, 1, 0, 0));
    EXPECT_EQ(nullptr, props.AddProperty(Name("_Short"), 0, 4, 1, 1, 0, 0));
    // A refused type must leave no entry behind.
    EXPECT_TRUE(props.GetProperties().empty());
}

TEST(InstancingProps, EntriesStaySortedByBufferAndOffsetAndASecondAtOneOffsetIsRefused)
{
    InstancingProps props;
    // Added out of order on purpose: (1, 16), (0, 32), (1, 0) must come out as (0, 32), (1, 0),
    // (1, 16).
    ASSERT_NE(nullptr, props.AddProperty(Name("_B"), 1, 0, 1, 4, 0, 16));
    ASSERT_NE(nullptr, props.AddProperty(Name("_A"), 0, 0, 1, 4, 0, 32));
    ASSERT_NE(nullptr, props.AddProperty(Name("_C"), 1, 0, 1, 4, 0, 0));
    // Shares buffer 1, offset 16 with _B. The differing name and shape do not help, since the
    // position alone decides.
    EXPECT_EQ(nullptr, props.AddProperty(Name("_D"), 1, 0, 1, 1, 0, 16));
    const dynamic_array<InstancedPropInfo>& entries = props.GetProperties();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(Name("_A"), entries[0].name);
    EXPECT_EQ(Name("_C"), entries[1].name);
    EXPECT_EQ(Name("_B"), entries[2].name);
}

TEST(InstancingProps, ABuiltinGroupMergesOnlyWhenItsMembersLieContiguously)
{
    // The three probe rows start at index 4, so a merged group sets bit 4. Offsets 0, 16, 32 in
    // one buffer merge. A second offset of 20 leaves a gap after the first vector's end at 16, and
    // a third member in buffer 1 breaks the run even though its offset fits.
    const struct
    {
        int32_t secondOffset;
        int32_t thirdBuffer;
        uint32_t mask;
    } cases[] = {{16, 0, 1u << 4}, {20, 0, 0}, {16, 1, 0}};
    for (const auto& c : cases)
    {
        InstancingProps props;
        props.AddProperty(Name("vuzad_SHArArray"), 0, 0, 1, 4, 64, 0);
        props.AddProperty(Name("vuzad_SHAgArray"), 0, 0, 1, 4, 64, c.secondOffset);
        props.AddProperty(Name("vuzad_SHAbArray"), c.thirdBuffer, 0, 1, 4, 64, 32);
        // Runs after the last AddProperty, because the mask is derived from the finished list.
        props.DetectBuiltinGroups();
        EXPECT_EQ(c.mask, props.GetMergedGroupMask()) << c.secondOffset << " " << c.thirdBuffer;
    }
}

TEST(InstancingProps, TheArrayFillTakesArrayElementsThenTheMaterialThenDefaults)
{
    // One buffer, stride 48: a float4 from arrays, an absent float, an integer, a half2 from the
    // material, and the probe occlusion nobody gives.
    InstancingProps props;
    props.AddProperty(Name("_Color"), 0, 0, 1, 4, 48, 0);
    props.AddProperty(Name("_Absent"), 0, 0, 1, 1, 48, 16);
    props.AddProperty(Name("_Count"), 0, 1, 1, 1, 48, 20);
    props.AddProperty(Name("_Half"), 0, 3, 1, 2, 48, 24);
    props.AddProperty(Name("vuzad_ProbesOcclusionArray"), 0, 0, 1, 4, 48, 32);
    props.DetectBuiltinGroups();

    ShaderPropertySheet material;
    material.SetVector(Name("_Color"), Vector4f(9, 9, 9, 9), 0);
    // Stored as a float but declared as an integer in the layout: the fill converts and truncates
    // toward zero, so -2.7 becomes -2, not -3.
    material.SetFloat(Name("_Count"), 0, -2.7f);
    material.SetVector(Name("_Half"), Vector4f(1.0f, -2.0f, 0, 0), 0);
    ShaderPropertySheet* block = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    const Vector4f colors[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}};
    // Four elements for ten instances: instances 0 to 3 take their own element and 4 to 9 fall
    // back to the material's 9.
    block->SetArrayProperty(Name("_Color"), kShaderPropertyVector, colors, 4);
    const InstancedDrawProperties draw(block, nullptr, nullptr, nullptr, -1, -1, nullptr);
    // The draw properties hold their own reference, so the sheet outlives this release and lasts
    // until draw is destroyed.
    block->Release();

    TestBuffers buffers(1, 48 * 10);
    props.FillFromPropertyArrays(buffers.pointers.data(), 0, 10, material, draw);
    for (uint32_t i = 0; i < 10; ++i)
    {
        const size_t base = i * 48;
        EXPECT_EQ(i < 4 ? float(i) : 9.0f, buffers.Float(0, base)) << i;
        EXPECT_EQ(0.0f, buffers.Float(0, base + 16)) << i;
        EXPECT_EQ(-2, buffers.As<int32_t>(0, base + 20)) << i;
        // Half bit patterns: 0x3C00 is 1.0 and 0xC000 is -2.0.
        EXPECT_EQ(0x3C00, buffers.As<uint16_t>(0, base + 24)) << i;
        EXPECT_EQ(0xC000, buffers.As<uint16_t>(0, base + 26)) << i;
        EXPECT_EQ(1.0f, buffers.Float(0, base + 32)) << i;
        EXPECT_EQ(1.0f, buffers.Float(0, base + 44)) << i;
    }

    // A later batch of the same draw starts at its first instance: instances 3 .. 5.
    TestBuffers later(1, 48 * 3);
    // The source index counts from the draw's first instance, the destination from the start of
    // the buffer. Instance 3 lands in element 0 with the last array value, and instance 4 is
    // already past the array and takes the material's 9.
    props.FillFromPropertyArrays(later.pointers.data(), 3, 3, material, draw);
    EXPECT_EQ(3.0f, later.Float(0, 0));
    EXPECT_EQ(9.0f, later.Float(0, 48));
}

TEST(InstancingProps, TheArrayFillWritesGivenProbeValuesAndObjectMatricesWithTheirInverses)
{
    InstancingProps props;
    props.AddProperty(Name("vuzad_SHArArray"), 0, 0, 1, 4, 176, 0);
    props.AddProperty(Name("vuzad_SHAgArray"), 0, 0, 1, 4, 176, 16);
    props.AddProperty(Name("vuzad_SHAbArray"), 0, 0, 1, 4, 176, 32);
    props.AddProperty(Name("vuzad_ObjectToWorldArray"), 0, 0, 4, 4, 176, 32 + 16);
    props.AddProperty(Name("vuzad_WorldToObjectArray"), 0, 0, 4, 4, 176, 32 + 16 + 64);
    props.DetectBuiltinGroups();
    // Bit 4 is the probe group, bit 14 the matrix pair: object-to-world ends at 48 + 64 = 112,
    // exactly where world-to-object begins.
    EXPECT_EQ((1u << 4) | (1u << 14), props.GetMergedGroupMask());

    ShaderPropertySheet* block = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    Matrix4x4f matrices[2];
    matrices[0].SetTranslate(Vector3f(1, 2, 3));
    matrices[1].SetTranslate(Vector3f(-4, 0, 0));
    // Only the object-to-world array is supplied, so the inverses checked below have to be
    // computed by the fill.
    block->SetArrayProperty(Name("vuzad_ObjectToWorldArray"), kShaderPropertyMatrix, matrices, 2);
    const Vector4f sh[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // Maps instance to matrix: instance 0 reads matrix 1 (x = -4), instance 1 matrix 0 (x = 1),
    // instance 2 matrix 1 again.
    const uint32_t indices[3] = {1, 0, 1};
    const InstancedDrawProperties draw(block, sh, nullptr, nullptr, -1, 3, indices);
    block->Release();
    ShaderPropertySheet material;
    TestBuffers buffers(1, 176 * 4);
    props.FillFromPropertyArrays(buffers.pointers.data(), 0, 4, material, draw);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const size_t base = i * 176;
        EXPECT_EQ(1.0f, buffers.Float(0, base)) << "the given SHAr";
        EXPECT_EQ(12.0f, buffers.Float(0, base + 44)) << "the given SHAb";
        const float x = indices[i] == 0 ? 1.0f : -4.0f;
        // Matrices are stored column by column, so the translation's x is float 12, 48 bytes into
        // the matrix.
        EXPECT_EQ(x, buffers.Float(0, base + 48 + 48)) << "translation of matrix " << indices[i];
        EXPECT_EQ(-x, buffers.Float(0, base + 112 + 48)) << "its inverse";
    }
    // The index list covers three instances; the fourth gets zeros.
    EXPECT_EQ(0.0f, buffers.Float(0, 3 * 176 + 48 + 60));
    EXPECT_EQ(0.0f, buffers.Float(0, 3 * 176 + 112));
}

TEST(InstancingProps, TheNodeFillReadsCustomSheetsTheMaterialAndTheNodesBuiltins)
{
    InstancingProps props;
    props.AddProperty(Name("_Color"), 0, 0, 1, 4, 64, 0);
    props.AddProperty(Name("vuzad_LODFadeArray"), 0, 0, 1, 2, 64, 16);
    props.AddProperty(Name("vuzad_RenderingLayerArray"), 0, 0, 1, 1, 64, 24);
    props.AddProperty(Name("vuzad_SHAgArray"), 0, 0, 1, 4, 64, 32);
    props.AddProperty(Name("vuzad_WorldToObjectArray"), 1, 0, 4, 4, 64, 0);
    props.DetectBuiltinGroups();

    ShaderPropertySheet custom[2];
    custom[0].SetVector(Name("_Color"), Vector4f(5, 0, 0, 0), 0);
    custom[1].SetVector(Name("_Color"), Vector4f(6, 0, 0, 0), 0);
    custom[0].ComputeHash();
    custom[1].ComputeHash();
    ShaderPropertySheet material;
    material.SetVector(Name("_Color"), Vector4f(7, 0, 0, 0), 0);

    TestRenderNodes nodes;
    nodes.nodes.resize(4);
    nodes.nodes[0].custom = &custom[0];
    nodes.nodes[1].custom = &custom[1];
    nodes.nodes[0].lodFade = 0x8000;
    nodes.nodes[0].lodFadeMode = 1;
    nodes.nodes[1].lodFade = 0x8F00;
    nodes.nodes[1].lodFadeMode = 3;
    // Needs both the top and the lowest bit. The property is declared as a float, and converting
    // this mask to float would round the low bit away, so the check proves that the bits are
    // copied unchanged.
    nodes.nodes[2].renderingLayer = 0x80000001u;
    nodes.nodes[3].world.SetTranslate(Vector3f(0, 8, 0));
    // Two records per instance: the node and one probe record standing for SHAg.
    std::vector<InstancedBatchEntry> entries(8);
    for (uint32_t i = 0; i < 4; ++i)
    {
        entries[i * 2].words[0] = i;
        entries[i * 2].words[1] = 0;
        for (int k = 0; k < 4; ++k)
            entries[i * 2 + 1].values[k] = float(10 * i + k);
    }
    InstancedNodeData data;
    data.entries = entries.data();
    data.entriesPerInstance = 2;
    data.shIndex = 0; // SHAg is record SH index + 1
    data.nodes = &nodes;

    TestBuffers buffers(2, 64 * 4);
    props.FillFromRenderNodes(buffers.pointers.data(), 0, 4, material, data);
    // Nodes 0 and 1 have a custom sheet, which wins over the material; nodes 2 and 3 have none and
    // take its 7.
    const float colors[4] = {5, 6, 7, 7};
    // The comparisons are exact, so the expected value is scaled by the reciprocal; a plain
    // division could round differently.
    const float fade = float(0x8000) * (1.0f / 65535.0f);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(colors[i], buffers.Float(0, i * 64)) << i;
        // Byte 40 is the z of SHAg, which starts at 32: instance 3 must read 32 from its own
        // record.
        EXPECT_EQ(float(10 * i + 2), buffers.Float(0, i * 64 + 40)) << i;
    }
    EXPECT_EQ(fade, buffers.Float(0, 16));
    EXPECT_EQ(fade, buffers.Float(0, 20));
    // x keeps the fade's low bits, y only its top four.
    EXPECT_EQ(-(float(0x8F00) * (1.0f / 65535.0f)), buffers.Float(0, 64 + 16));
    // Mode 3 negates both components. 0x8F00 cut to its top four bits is 0x8000, so y matches node
    // 0's fade with the sign flipped.
    EXPECT_EQ(-fade, buffers.Float(0, 64 + 20));
    EXPECT_EQ(0x80000001u, buffers.As<uint32_t>(0, 2 * 64 + 24));
    EXPECT_EQ(-8.0f, buffers.Float(1, 3 * 64 + 52)) << "the inverse's translation";
}

TEST(InstancingProps, UnsupportedAndUnhandledPropertiesAreLoggedAndLeftUnwritten)
{
    // A null message means the fill must log nothing and write the values. The last two rows
    // differ just in the sprite flag, so the kind of renderer alone decides between the warning
    // and the write.
    const struct
    {
        const char* name;
        int32_t dataType, rows, columns;
        bool sprite;
        const char* message;
    } cases[] = {
        {"vuzad_LODFadeArray", 3, 1, 2, false, "Instancing: Unhandled property 'vuzad_LODFade'. Values are undefined."},
        {"_Five", 0, 1, 5, false, "Instancing: Ignore property '_Five' because the data type is not supported. Values are undefined."},
        {"_Twenty", 0, 4, 5, false, "Instancing: Ignore property '_Twenty' because the data type is not supported. Values are undefined."},
        {"vuzad_SpriteRendererColorArray",
         0,
         1,
         4,
         false,
         "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined."},
        {"vuzad_SpriteRendererColorArray", 0, 1, 4, true, nullptr},
    };
    for (const auto& c : cases)
    {
        InstancingProps props;
        // A stride of 128 leaves room for the largest row, twenty floats or 80 bytes.
        props.AddProperty(Name(c.name), 0, c.dataType, c.rows, c.columns, 128, 0);
        TestRenderNodes nodes;
        nodes.nodes.resize(3);
        for (TestRenderNode& node : nodes.nodes)
        {
            node.sprite = c.sprite;
            node.spriteColor = ColorRGBAf{0.5f, 0.25f, 1, 1};
        }
        const std::vector<InstancedBatchEntry> entries = nodes.Entries();
        InstancedNodeData data;
        data.entries = entries.data();
        data.nodes = &nodes;
        ShaderPropertySheet material;
        TestBuffers buffers(1, 128 * 3);
        TestConsoleCapture console;
        props.FillFromRenderNodes(buffers.pointers.data(), 0, 3, material, data);
        const std::string text = console.GetText();
        if (c.message == nullptr)
        {
            EXPECT_EQ("", text);
            EXPECT_EQ(0.25f, buffers.Float(0, 2 * 128 + 4)) << "sprite colours are written";
            continue;
        }
        size_t count = 0;
        // Moves on one character after each hit to count repeats. Three instances are filled, so a
        // message logged per instance would give 3 instead of 1.
        for (size_t at = text.find(c.message); at != std::string::npos; at = text.find(c.message, at + 1))
            ++count;
        EXPECT_EQ(1u, count) << c.name << ": once per batch\n" << text;
        // The first byte of the first and last instance must still hold the 0xCD pattern, which
        // shows that the property was skipped rather than zeroed.
        EXPECT_EQ(0xCD, buffers.bytes[0][0]) << c.name;
        EXPECT_EQ(0xCD, buffers.bytes[0][2 * 128]) << c.name;
    }
}
