#pragma once
// Test helpers: render nodes with the fields instancing reads (a stand-in for the frame's
// render-node array), and instanced constant buffers built the way program reflection builds them.
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// A batch entry of a node and a sub-mesh, its other words zero.
inline InstancedBatchEntry MakeBatchEntry(uint32_t node, uint32_t subMesh)
{
    InstancedBatchEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.words[0] = node;
    entry.words[1] = subMesh;
    return entry;
}

struct TestRenderNode
{
    Matrix4x4f world;
    uint32_t transformType = 0;
    uint32_t renderingLayer = 0;
    uint16_t lodFade = 0;
    uint8_t lodFadeMode = 0;
    ShaderPropertySheet* custom = nullptr;
    uint32_t drawSplit = 0;
    bool sprite = false;
    ColorRGBAf spriteColor{1, 1, 1, 1};
    uint8_t flipX = 0, flipY = 0;
    int32_t instanceID = 0;
};

class TestRenderNodes : public InstancedRenderNodes
{
public:
    std::vector<TestRenderNode> nodes;

    const Matrix4x4f& GetWorldMatrix(uint32_t node) const override { return nodes[node].world; }
    uint32_t GetTransformType(uint32_t node) const override { return nodes[node].transformType; }
    uint32_t GetRenderingLayerMask(uint32_t node) const override { return nodes[node].renderingLayer; }
    void GetLODFade(uint32_t node, uint16_t& outFade, uint8_t& outMode) const override
    {
        outFade = nodes[node].lodFade;
        outMode = nodes[node].lodFadeMode;
    }
    const ShaderPropertySheet* GetCustomProperties(uint32_t node, uint32_t, uint32_t& outKey) const override
    {
        const ShaderPropertySheet* sheet = nodes[node].custom;
        outKey = sheet != nullptr ? sheet->GetLayoutHash() : 0;
        return sheet;
    }
    uint32_t GetDrawSplit(uint32_t node) const override { return nodes[node].drawSplit; }
    bool IsSpriteRenderer(uint32_t node) const override { return nodes[node].sprite; }
    void GetSpriteData(uint32_t node, ColorRGBAf& outColor, uint8_t& outFlipX, uint8_t& outFlipY) const override
    {
        outColor = nodes[node].spriteColor;
        outFlipX = nodes[node].flipX;
        outFlipY = nodes[node].flipY;
    }
    int32_t GetRendererInstanceID(uint32_t node) const override { return nodes[node].instanceID; }

    // One entry per instance: node i with sub-mesh subMeshes[i] (0 when not given).
    std::vector<InstancedBatchEntry> Entries(const std::vector<uint32_t>& subMeshes = {}) const
    {
        std::vector<InstancedBatchEntry> entries;
        for (size_t i = 0; i < nodes.size(); ++i)
            entries.push_back(MakeBatchEntry(uint32_t(i), i < subMeshes.size() ? subMeshes[i] : 0));
        return entries;
    }
};

// A member of an instanced struct array: name, base type (0 float, 1 integer, 3 half), rows,
// columns and offset in the struct.
struct TestInstancedMember
{
    const char* name;
    int32_t type;
    int32_t rows;
    int32_t columns;
    int32_t offset;
};

// Adds a "VuzadInstancing" buffer of one struct array to the parameters; answers its index.
inline int32_t AddTestInstancedBuffer(GpuProgramParameters& parameters, const char* bufferName, int32_t arrayOffset, int32_t stride,
                                      int32_t arraySize, const std::vector<TestInstancedMember>& members)
{
    const int32_t buffer = parameters.AddConstantBuffer(bufferName, arrayOffset + stride * arraySize, 0, 1);
    const int32_t array = parameters.AddStruct(buffer, "vuzad_Instances", arrayOffset, stride, arraySize);
    for (const TestInstancedMember& member : members)
        parameters.AddValueParam(member.name, member.offset, 0, member.type, member.rows, member.columns, member.rows > 1, buffer, array, nullptr);
    return buffer;
}
