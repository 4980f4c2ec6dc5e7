#pragma once
// The native side of a render through a pipeline written in script: when the graphics settings
// name a pipeline asset whose managed object exists, cameras are handed to the managed
// RenderPipelineManager with the address of a ScriptableRenderContext instead of being drawn by
// the built-in loops. The context owns what a pipeline render acquires (command buffers,
// temporary render textures, per-camera culling records) and releases it when it goes. Also the
// pipeline asset's default materials and the check of a shader's per-draw instancing buffer.
// Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Material;
class RenderingCommandBuffer;
class RenderTexture;

class ScriptableRenderContext
{
public:
    typedef void (*RenderCallback)(ScriptableRenderContext& context, void* userData);

    struct TemporaryRT
    {
        int32_t nameID;
        RenderTexture* texture;
    };
    // A camera culled for the pipeline: its intermediate renderers are cleared with the context.
    struct CameraCullingRecord
    {
        InstanceID camera;
    };

    // Creates the process-wide blit material on first use ("Hidden/BlitCopyWithDepth"); without
    // that shader logs "Unable to use Blit. Shader is not yet initialized!" and goes on.
    ScriptableRenderContext();
    // Clears the culled cameras' intermediate renderers, drops the owned buffers' references and
    // returns the temporary render textures to the pool.
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    void SetRenderCallback(RenderCallback callback, void* userData)
    {
        m_Callback = callback;
        m_UserData = userData;
    }
    RenderCallback GetRenderCallback() const { return m_Callback; }
    void* GetRenderCallbackUserData() const { return m_UserData; }

    // The context takes over one reference of the buffer.
    void AddCommandBuffer(RenderingCommandBuffer* buffer) { m_CommandBuffers.push_back(buffer); }
    void AddTemporaryRT(int32_t nameID, RenderTexture* texture) { m_TemporaryRTs.push_back({nameID, texture}); }
    void AddCameraCullingRecord(InstanceID camera) { m_CullingRecords.push_back({camera}); }

    // The process-wide blit material, or null while its shader is missing.
    static Material* GetBlitMaterial();
    // Forgets the blit material (the object registry owns it); for shut-down and tests.
    static void ForgetBlitMaterial();

private:
    RenderCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
    dynamic_array<RenderingCommandBuffer*> m_CommandBuffers;
    dynamic_array<TemporaryRT> m_TemporaryRTs;
    dynamic_array<CameraCullingRecord> m_CullingRecords;
};

// Whether scripting runs, the graphics settings' pipeline asset resolves and its managed object
// exists.
bool IsRenderPipelineActive();
// The managed object of the graphics settings' pipeline asset, or null.
ScriptingObjectPtr GetRenderPipeline();
// DoPipelineRenderLoop, then the intermediate renderers of every listed camera are cleared.
ScriptingObjectPtr RenderCamerasWithPipeline(ScriptableRenderContext& context, Camera* const* cameras, int32_t count,
                                             ScriptableRenderContext::RenderCallback callback, void* userData);
// Hands the cameras (one managed wrapper each) and the context's address to the managed
// RenderPipelineManager.DoRenderLoop_Internal with the pipeline asset; null without scripting.
// A render started while another runs is reported once and not refused.
ScriptingObjectPtr DoPipelineRenderLoop(ScriptableRenderContext& context, Camera* const* cameras, int32_t count,
                                        ScriptableRenderContext::RenderCallback callback, void* userData);

// The default materials a pipeline asset may supply, by kind.
enum RenderPipelineDefaultMaterial : int32_t
{
    kDefaultMaterial = 0,
    kDefaultParticleMaterial = 1,
    kDefaultLineMaterial = 2,
    kDefaultTerrainMaterial = 3,
    kDefaultUIMaterial = 4,
    kDefaultUIOverdrawMaterial = 5,
    kDefaultUIETC1SupportedMaterial = 6,
    kDefault2DMaterial = 7,
    kDefaultMaterialKindCount = 8,
};
// The asset's managed getter of the kind, as a native material; null for another kind, without an
// asset, or when the getter is missing or answers null.
Material* GetRenderPipelineDefaultMaterial(int32_t kind);

// What a shader's per-draw instancing buffer carries: 0 for another buffer, 0x80000000 when it
// is not exactly one structure or has a member the engine does not fill, else bit 0 to 3 for the
// object-to-world, world-to-object, previous and previous inverse matrix arrays; instanceCount
// receives the structure's element count.
constexpr uint32_t kInstancingPerDrawUnsupported = 0x80000000u;
uint32_t GetInstancingPerDrawLayout(const GpuProgramParameters::ConstantBuffer& buffer, int32_t& instanceCount);
