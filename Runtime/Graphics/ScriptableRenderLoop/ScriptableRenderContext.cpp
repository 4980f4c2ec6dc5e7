/*
 * Connects native camera rendering to the managed render pipeline. The pipeline asset comes from
 * the graphics settings, and the render loop passes it to a managed method together with the
 * cameras and the address of the context. The context holds command buffers, temporary textures
 * and culling records until its destructor gives them back. Separate helpers fetch the pipeline's
 * default materials, share one blit material between contexts and classify the instancing constant
 * buffer.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
constexpr uint32_t kBlitMaterialHideFlags = 61;
constexpr int32_t kLogOnceMode = 1;
// Shared by all contexts and created on first use. A context does not destroy it.
Material* s_BlitMaterial = nullptr;
// Set while the managed pipeline renders.
bool s_PipelineRenderRunning = false;

// Indexed by the default material kind, so the order must match the kind numbers: kind 2 reads
// get_defaultLineMaterial.
const char* const kDefaultMaterialGetters[kDefaultMaterialKindCount] = {
    "get_defaultMaterial",
    "get_defaultParticleMaterial",
    "get_defaultLineMaterial",
    "get_defaultTerrainMaterial",
    "get_defaultUIMaterial",
    "get_defaultUIOverdrawMaterial",
    "get_defaultUIETC1SupportedMaterial",
    "get_default2DMaterial",
};

// The per-draw arrays the engine fills, by member name and offset.
struct PerDrawMember
{
    const char* name;
    int32_t offset;
    uint32_t bit;
};
// Offsets advance by 64 bytes, the size of a 4x4 float matrix, and the bits are distinct so that
// found members can be combined into one layout value.
const PerDrawMember kPerDrawMembers[] = {
    {"vuzad_ObjectToWorldArray", 0, 1},
    {"vuzad_WorldToObjectArray", 64, 2},
    {"vuzad_PreviousMatrixArray", 128, 4},
    {"vuzad_PreviousMatrixIArray", 192, 8},
};

MonoBehaviour* GetRenderPipelineAsset()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? PPtr<MonoBehaviour>(settings->GetCustomRenderPipeline()).Get() : nullptr;
}

void ClearIntermediateRenderers(InstanceID camera)
{
    if (IntermediateRendererManager* manager = GetIntermediateRendererManager())
        manager->ClearCamera(camera, 0);
}
}

ScriptableRenderContext::ScriptableRenderContext()
    : m_CommandBuffers(kMemRenderer)
    , m_TemporaryRTs(kMemRenderer)
    , m_CullingRecords(kMemRenderer)
{
    // Fills the shared cache early; if the shader is not found, construction still completes.
    GetBlitMaterial();
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    for (const CameraCullingRecord& record : m_CullingRecords)
        ClearIntermediateRenderers(record.camera);
    for (RenderingCommandBuffer* buffer : m_CommandBuffers)
        buffer->Release();
    // The manager can be absent, in which case the temporary textures are not handed back through
    // it.
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        for (const TemporaryRT& temporary : m_TemporaryRTs)
            manager->GetTextures().ReleaseTempBuffer(temporary.texture);
}

Material* ScriptableRenderContext::GetBlitMaterial()
{
    if (s_BlitMaterial != nullptr)
        return s_BlitMaterial;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopyWithDepth") : nullptr;
    // The cache stays null on this path, so a later call looks the shader up again.
    if (shader == nullptr)
    {
        DebugStringToFile(
            "Unable to use Blit. Shader is not yet initialized!", "./Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext", 157, kModeError);
        return nullptr;
    }
    s_BlitMaterial = Material::CreateMaterial(shader, kBlitMaterialHideFlags);
    return s_BlitMaterial;
}

// Drops the cached pointer without destroying the material; the next GetBlitMaterial call creates
// a new one.
void ScriptableRenderContext::ForgetBlitMaterial()
{
    s_BlitMaterial = nullptr;
}

bool IsRenderPipelineActive()
{
    // An assigned asset is not enough: it also needs a managed instance, or the pipeline counts as
    // inactive.
    return GetRenderPipeline() != nullptr;
}

ScriptingObjectPtr GetRenderPipeline()
{
    if (GetMonoManagerPtr() == nullptr)
        return nullptr;
    MonoBehaviour* asset = GetRenderPipelineAsset();
    return asset != nullptr ? asset->GetInstance() : nullptr;
}

ScriptingObjectPtr RenderCamerasWithPipeline(ScriptableRenderContext& context, Camera* const* cameras, int32_t count,
                                             ScriptableRenderContext::RenderCallback callback, void* userData)
{
    ScriptingObjectPtr result = DoPipelineRenderLoop(context, cameras, count, callback, userData);
    // Runs after the loop has returned, even if it returned early with null, so intermediate
    // renderers queued for these cameras do not stay behind. Null cameras are skipped.
    for (int32_t i = 0; i < count; ++i)
        if (cameras[i] != nullptr)
            ClearIntermediateRenderers(cameras[i]->GetInstanceID());
    return result;
}

ScriptingObjectPtr DoPipelineRenderLoop(ScriptableRenderContext& context, Camera* const* cameras, int32_t count,
                                        ScriptableRenderContext::RenderCallback callback, void* userData)
{
    // A nested call is reported but still goes ahead.
    if (s_PipelineRenderRunning)
        LogMessageOnce(
            "Recursive rendering is not supported in SRP (are you calling Camera.Render from within a render pipeline?).", kLogOnceMode, 0);
    if (GetMonoManagerPtr() == nullptr)
        return nullptr;
    // Saved rather than assumed false: when a nested call ends, the flag must stay true for the
    // outer one.
    const bool wasRunning = s_PipelineRenderRunning;
    s_PipelineRenderRunning = true;
    // Set before the managed call, which receives this context and may use it straight away.
    context.SetRenderCallback(callback, userData);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingObjectPtr result = nullptr;
    if (ScriptingMethodPtr method = core.MethodToInvoke(kCore_RenderPipelineManager_DoRenderLoop_Internal))
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        // Null cameras are kept, so the managed array has the same length and order as the input.
        for (int32_t i = 0; i < count; ++i)
            objects.push_back(cameras[i]);
        ScriptingInvocation invocation(method);
        invocation.AddObject(GetRenderPipeline());
        invocation.AddArray(MakeManagedArrayOfObjects(objects.data(), objects.size(), core.Class(kCore_Camera)));
        // Managed code receives a raw address, so the context must stay alive for the whole
        // invocation.
        invocation.AddIntPtr(&context);
        ScriptingExceptionPtr exception = nullptr;
        result = invocation.Invoke(&exception);
    }
    s_PipelineRenderRunning = wasRunning;
    return result;
}

Material* GetRenderPipelineDefaultMaterial(int32_t kind)
{
    if (kind < 0 || kind >= kDefaultMaterialKindCount)
        return nullptr;
    ScriptingObjectPtr asset = GetRenderPipeline();
    if (asset == nullptr)
        return nullptr;
    ScriptingMethodPtr getter = ScriptingClassFindMethod(ScriptingObjectGetClass(asset), kDefaultMaterialGetters[kind], 0);
    if (getter == nullptr)
        return nullptr;
    // The getter is found by name on the asset's class, then resolved against the object itself so
    // that an override in a derived pipeline is the one called.
    ScriptingInvocation invocation(asset, ScriptingObjectGetVirtualMethod(asset, getter));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr material = invocation.Invoke(&exception);
    if (material == nullptr || exception != nullptr)
        return nullptr;
    // The managed result is turned into the native material through its instance ID.
    return PPtr<Material>(ScriptingObjectGetInstanceID(material)).Get();
}

// Returns 0 for a buffer with another name, otherwise the combined member bits. The instance count
// is written just when the buffer has the expected name and consists of a single structure, so
// callers must not read it in other cases.
uint32_t GetInstancingPerDrawLayout(const GpuProgramParameters::ConstantBuffer& buffer, int32_t& instanceCount)
{
    static const FastPropertyName kPerDrawBuffer("VuzadInstancing_PerDraw0");
    if (buffer.m_Name != kPerDrawBuffer.index)
        return 0;
    // Loose values or a second structure do not fit the known arrangement, so the buffer is
    // rejected before its members are examined.
    if (buffer.m_StructParams.size() != 1 || !buffer.m_ValueParams.empty())
        return kInstancingPerDrawUnsupported;
    const GpuProgramParameters::StructParameter& structure = buffer.m_StructParams[0];
    instanceCount = structure.m_ArraySize;
    uint32_t layout = 0;
    for (const GpuProgramParameters::StructMember& member : structure.m_Members)
    {
        // A member counts as known if both name and offset match. One that fails adds the
        // unsupported value to the layout, even when the others match. Object-to-world at 0 and
        // world-to-object at 64 give 1 | 2 = 3.
        uint32_t bit = kInstancingPerDrawUnsupported;
        for (const PerDrawMember& known : kPerDrawMembers)
            if (member.m_Name == FastPropertyName(known.name).index && member.m_Offset == known.offset)
                bit = known.bit;
        layout |= bit;
    }
    return layout;
}
