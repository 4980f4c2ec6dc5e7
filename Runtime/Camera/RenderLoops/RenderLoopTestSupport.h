#pragma once
// Test helper for the render loops: a recording device that logs debug groups, pass bindings and
// per-draw sheets, shaders whose passes apply on it (one subshader, passes by light mode, the
// vertex variant reporting channels 9), materials' shared data over them, and render nodes whose
// callbacks record what they receive.
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace renderloop_test
{
class Device : public RecordingGfxDevice
{
public:
    Device() { SetTakesPreparedShaderParameters(true); }
    void PushDebugGroup(const ProfilerMarker& marker) override { Log("PushDebugGroup", std::string(marker.GetName())); }
    void PopDebugGroup() override { Log("PopDebugGroup"); }
    // The render jobs the loops split their draws into.
    int32_t GetParallelRenderJobCount(int32_t) const override { return m_RenderJobs; }
    int32_t m_RenderJobs = 1;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const*, const uint8_t* const*) override
    {
        Log("SetShaders", int(programs[kShaderStageVertex] != nullptr));
    }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override
    {
        Log("SetWorldMatrixAndType", matrix.Get(0, 3), type);
        GfxDevice::SetWorldMatrixAndType(matrix, type);
    }
    // Calls whose name starts with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : m_Calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }
};

inline GpuProgram* CreateProgram(int32_t, const dynamic_array<uint8_t>&, GpuProgramCreateOutput&)
{
    return new GpuProgram();
}

// Installs the device as current and real, as an OpenGL ES device with test program creation.
class DeviceScope
{
public:
    explicit DeviceScope(GfxDevice& device)
    {
        device.SetRenderer(kGfxRendererOpenGLES3x);
        m_SavedCaps = GetGraphicsCaps().supportedGlslProgramTypes;
        GetGraphicsCaps().supportedGlslProgramTypes = 1u << kShaderGpuProgramGLES3;
        SetGLESGpuProgramCreator(&CreateProgram);
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
    }
    ~DeviceScope()
    {
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        SetGLESGpuProgramCreator(nullptr);
        GetGraphicsCaps().supportedGlslProgramTypes = m_SavedCaps;
    }

private:
    uint32_t m_SavedCaps = 0;
};

// A shader whose subshaders have a pass per light-mode name ("" for an untagged pass).
class TestShader
{
public:
    TestShader(std::vector<std::vector<const char*>> subShaders, int32_t queue = 2000)
    {
        m_Shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        for (const std::vector<const char*>& lightModes : subShaders)
        {
            SubShader* subShader = new SubShader();
            for (const char* mode : lightModes)
                subShader->AddPass(NewPass(mode));
            impl->subShaders.push_back(subShader);
            // As loading leaves them.
            impl->subShaderPassCounts.push_back(subShader->GetPassCount());
        }
        m_Shader->SetShaderImpl(impl);
        impl->PostLoad(m_Shader);
        impl->renderQueue = queue;
    }
    ~TestShader() { DestroySingleObject(m_Shader); }
    Shader* Get() const { return m_Shader; }
    ShaderPass& Pass(int32_t index, int32_t subShader = 0) const { return m_Shader->GetShaderImpl()->subShaders[size_t(subShader)]->GetPass(index); }

private:
    static ShaderPass* NewPass(const char* mode)
    {
        ShaderPass* pass = new ShaderPass(kShaderPassNormal);
        for (int32_t stage : {int32_t(kShaderStageVertex), int32_t(kShaderStageFragment)})
        {
            ShaderProgram* program = new ShaderProgram(1, stage, 0);
            const std::vector<uint8_t> code = {'o', 'k'};
            ShaderSubProgram* variant = new ShaderSubProgram("Test", kShaderGpuProgramGLES3, code, ShaderKeywordSet(), {});
            variant->GetParameters().CalculateBufferSize();
            variant->m_UsedVertexChannels = 9;
            program->AddVariant(variant);
            pass->SetProgram(stage, program);
            program->Release();
        }
        if (*mode != '\0')
            pass->SetTag(GetShaderTagIDs().lightMode, GetShaderTagID(mode));
        ShaderPropertySheet none;
        pass->AddCachedStates(*GetGfxDevice(), 0, none, none);
        return pass;
    }

    Shader* m_Shader;
};

// Shared material data over a shader, with an instance ID of its own.
inline std::unique_ptr<SharedMaterialData, void (*)(SharedMaterialData*)> MakeMaterial(Shader* shader, InstanceID id)
{
    SharedMaterialData* data = VZ_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial);
    data->shader = shader;
    data->material = id;
    data->flags |= SharedMaterialData::kPropertiesBuilt;
    return {data, [](SharedMaterialData* d) { d->Release(); }};
}

// What the node callbacks received, in order: "draw n sub s" and "batch n,n,...".
inline std::vector<std::string>& Received()
{
    static std::vector<std::string> s_Received;
    return s_Received;
}
inline void RecordDraw(const RenderNode*, uint32_t node, uint32_t channels, int32_t subset)
{
    Received().push_back("draw " + std::to_string(node) + " sub " + std::to_string(subset) + " ch " + std::to_string(channels));
}
inline void RecordBatch(const RenderNode*, const RenderNodeBatch& batch, uint32_t)
{
    std::string text = batch.instancing != nullptr ? "instanced" : "batch";
    for (int32_t i = 0; i < batch.count; ++i)
        text += (i == 0 ? " " : ",") + std::to_string(batch.entries[i].words[0]);
    Received().push_back(text);
}

// A zeroed node with the recording callbacks and the given materials (shared data not referenced).
inline RenderNode MakeNode(RenderNodeMaterial* materials, int32_t materialCount, const Vector3f& position);

// A node at z on the queue with a kept copy of the slots, each holding a reference as a prepared
// node does.
inline RenderNode& AppendNodeWithSlots(RenderNodeQueue& queue, std::list<std::vector<RenderNodeMaterial>>& kept,
                                       const std::vector<RenderNodeMaterial>& slots, float z)
{
    std::vector<RenderNodeMaterial>& copy = kept.emplace_back(slots);
    for (RenderNodeMaterial& slot : copy)
        slot.sharedData->AddRef();
    RenderNode& node = queue.AppendNode();
    node = MakeNode(copy.data(), int32_t(copy.size()), Vector3f(0, 0, z));
    return node;
}

inline RenderNode MakeNode(RenderNodeMaterial* materials, int32_t materialCount, const Vector3f& position)
{
    RenderNode node;
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.worldMatrix = kMatrix4x4Identity;
    node.worldMatrix.Get(0, 3) = position.x;
    node.worldMatrix.Get(1, 3) = position.y;
    node.worldMatrix.Get(2, 3) = position.z;
    node.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
    node.lightmapIndex = node.dynamicLightmapIndex = 0xFFFF;
    node.lightmapST = node.dynamicLightmapST = Vector4f(1, 1, 0, 0);
    node.sortingGroup = 0xFFFFF000u;
    node.sortingKey = 0x80008000u;
    node.materials = materials;
    node.materialCount = materialCount;
    node.executeCallback = &RecordDraw;
    node.batchedExecuteCallback = &RecordBatch;
    node.batchingFlags = 1;
    return node;
}
}
