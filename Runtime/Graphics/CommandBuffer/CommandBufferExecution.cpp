/*
 * Replays a recorded command buffer on the graphics device. ExecuteCommandBuffer turns the
 * buffer's references into a state of live objects; ExecuteCommandBufferCommands then saves the
 * device state, walks the byte stream, passes the records one by one to PerformCommand and puts
 * the saved state back unless told to keep it. A Replay object carries the shared context through
 * the command functions, which find their objects by index in the state's lists and note in it
 * what RestoreState must undo. Draws with a material go through ForEachPass, which applies a
 * shader pass before the draw is issued.
 */
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <cstring>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/Graphics/AsyncGPUReadbackManaged.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
namespace rc = rendercommand;
// Mode bits given to the log for every message of this replay.
constexpr int32_t kLogOnceMode = 256;
// How far the axis scales of a DrawMesh matrix may differ before the matrix counts as scaled
// differently.
constexpr float kScaleTolerance = 1e-5f;

// The format attribute makes the compiler check the arguments against the format string, which a
// plain variadic function would not get.
void LogOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogOnce(const char* format, ...)
{
    // A message longer than 1023 characters is cut short by vsnprintf, which still ends it with a
    // null. A replay may run every frame, so messages go through the once-only log.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    LogMessageOnce(text, kLogOnceMode, 0);
}

// Commands fit for an asynchronous compute queue.
bool IsAsyncComputeCommand(uint32_t id)
{
    return (id >= kRenderCommandSetComputeParams && id <= kRenderCommandCopyCounterValue) || id == kRenderCommandCopyTexture ||
           id == kRenderCommandGetTemporaryRT || id == kRenderCommandReleaseTemporaryRT ||
           (id >= kRenderCommandSetGlobalFloat && id <= kRenderCommandSetShaderKeyword) ||
           (id >= kRenderCommandIssuePluginEvent && id <= kRenderCommandWaitOnGPUFence);
}

// What the end of a replay puts back.
struct SavedDeviceState
{
    float depthBias = 0.0f;
    float slopeBias = 0.0f;
    bool scissorEnabled = false;
    RectInt scissor;
    Matrix4x4f view;
    Matrix4x4f world;
    Matrix4x4f projection;
    int32_t targetCount = 0;
    RenderSurfaceHandle colors[GfxRenderTargetSetup::kMaxColorTargets];
    RenderSurfaceHandle depth;
    RenderTexture* textures[GfxRenderTargetSetup::kMaxColorTargets] = {};
    uint8_t passFlag = 0;
};

// One replay in progress.
struct Replay
{
    const RenderingCommandBuffer& buffer;
    ShaderPassContext& passContext;
    RenderNodeQueue& queue;
    RenderingCommandBufferState& state;
    GfxDevice& device;
    // The commands that bind targets or change the scissor raise these two flags, and RestoreState
    // leaves targets and scissor alone when they are still false.
    bool targetsChanged = false;
    bool scissorChanged = false;
    // The first shadow map whose sampling mode was changed, with the filter mode it had before, so
    // that RestoreState can return both.
    RenderTexture* shadowSampled = nullptr;
    int32_t shadowSampledFilter = 0;

    const char* Name() const { return buffer.GetName().c_str(); }

    // Records refer to objects by their position in the state's lists. An index out of range, such
    // as -1 for no object, gives null; the cast to size_t comes after the test for a negative
    // value, as -1 would otherwise turn into a huge index. The other lookups below follow the same
    // rule.
    Texture* ListedTexture(int32_t index) const
    {
        return index >= 0 && size_t(index) < state.textures.size() ? state.textures[size_t(index)] : nullptr;
    }
    RenderTexture* ListedRenderTexture(int32_t index) const
    {
        return index >= 0 && size_t(index) < state.renderTextures.size() ? state.renderTextures[size_t(index)] : nullptr;
    }
    SharedMaterialData* MaterialData(int32_t index) const
    {
        return index >= 0 && size_t(index) < state.sharedMaterials.size() ? state.sharedMaterials[size_t(index)] : nullptr;
    }
    Shader* MaterialShader(int32_t index) const
    {
        return index >= 0 && size_t(index) < state.shaders.size() ? state.shaders[size_t(index)] : nullptr;
    }
    // Unlike the other lists, the property sheets come from the buffer itself and not from the
    // prepared state.
    const ShaderPropertySheet* Properties(int32_t index) const
    {
        const dynamic_array<ShaderPropertySheet*>& sheets = buffer.GetPropertySheets();
        return index >= 0 && size_t(index) < sheets.size() ? sheets[size_t(index)] : nullptr;
    }
    // The render node of a draw entry, -1 when the entry draws nothing.
    int32_t EntryNode(int32_t entry) const { return entry >= 0 && size_t(entry) < state.drawNodes.size() ? state.drawNodes[size_t(entry)] : -1; }
    // A target listed in the render-texture list, resolved.
    bool ResolveTarget(const CommandTargetRecord& target, const char* label, RenderTexture*& out)
    {
        out = ListedRenderTexture(target.index);
        return GetAndCheckRT(state, target.builtinType, target.nameID, label, out);
    }
    // A source listed in the texture list: the listed texture, else the resolved target.
    bool ResolveSource(const CommandTargetRecord& source, const char* label, Texture*& out)
    {
        out = ListedTexture(source.index);
        if (out != nullptr)
            return true;
        RenderTexture* resolved = nullptr;
        const bool found = GetAndCheckRT(state, source.builtinType, source.nameID, label, resolved);
        out = resolved;
        return found;
    }
};

// Tells users of the texture that its contents changed. Only render textures and 2D textures are
// counted here; other kinds and null are passed over.
void RaiseUpdateCount(Texture* texture)
{
    if (texture == nullptr)
        return;
    if (texture->Is<RenderTexture>())
        static_cast<RenderTexture*>(texture)->IncrementUpdateCount();
    else if (texture->Is<Texture2D>())
        static_cast<Texture2D*>(texture)->IncrementUpdateCount();
}

// The passes a draw applies: every pass of the active subshader for -1, else the one checked pass.
template<typename Draw>
void ForEachPass(Replay& replay, Shader& shader, const SharedMaterialData& material, int32_t pass, const char* command, Draw draw,
                 ShaderSubProgram** programs = nullptr)
{
    ShaderImpl* impl = shader.GetShaderImpl();
    if (impl == nullptr || impl->subShaders.empty())
        return;
    // An active index of -1 falls back to the first subshader instead of indexing before the
    // array.
    SubShader& subShader = *impl->subShaders[size_t(std::max(0, shader.GetActiveSubShaderIndex()))];
    const int32_t count = subShader.GetPassCount();
    // With three passes, -1 gives the range 0 to 3 and so all of them, 1 gives 1 to 2 and so just
    // that one, while 3 or -2 is logged and nothing is drawn.
    int32_t first = 0, end = count;
    if (pass != -1)
    {
        if (pass < 0 || pass >= count)
        {
            LogOnce("RenderingCommandBuffer: invalid pass index %i in %s", pass, command);
            return;
        }
        first = pass;
        end = pass + 1;
    }
    // The material's keywords are added to the global ones for these passes only. They must be in
    // place before ApplyPass, which is given the context, and must come off again so that the next
    // draw does not inherit them.
    const ShaderKeywordSet saved = replay.passContext.keywords;
    replay.passContext.keywords |= material.keywords;
    for (int32_t p = first; p < end; ++p)
    {
        // Cleared for each pass, so that a stage the pass does not fill stays null and does not
        // show the program of the pass before.
        ShaderSubProgram* chosen[ShaderPass::kStageSlots] = {};
        const int32_t channels =
            subShader.GetPass(p).ApplyPass(material.stateHash, material.properties, replay.passContext, &shader, nullptr, chosen, nullptr);
        if (programs != nullptr)
            std::copy(std::begin(chosen), std::end(chosen), programs);
        // A result of -1 means that the pass could not be applied, so its draw is left out and the
        // loop goes on with the next pass.
        if (channels != -1)
            draw(uint32_t(channels));
    }
    replay.passContext.keywords = saved;
}

void SetObjectMatrix(GfxDevice& device, const Matrix4x4f& matrix, uint32_t transformType)
{
    device.SetWorldMatrixAndType(matrix, transformType);
}

// Per-draw properties are optional: an index without a sheet leaves the device as the pass set it
// up. The callers do this inside the draw callback, thus after the pass has been applied.
void HandProperties(Replay& replay, int32_t properties)
{
    if (const ShaderPropertySheet* sheet = replay.Properties(properties))
        replay.device.SetShaderPropertiesShared(sheet);
}

// customData is untyped, and the callback is what tells its type: only a node drawn by
// DrawMeshRenderNode carries mesh data. For other nodes the answer is null, and the mesh commands
// then draw nothing.
const MeshRenderNodeData* MeshRecordOf(const RenderNode& node)
{
    return node.executeCallback == &DrawMeshRenderNode ? static_cast<const MeshRenderNodeData*>(node.customData) : nullptr;
}

// What a draw of an entry with a material needs; not valid (the draw is skipped silently) when
// the entry draws nothing or the material is missing.
struct DrawInputs
{
    int32_t nodeIndex;
    SharedMaterialData* material;
    Shader* shader;
    bool IsValid() const { return nodeIndex >= 0 && material != nullptr && shader != nullptr; }
};
// The material data and its shader sit in two lists under the same index, so both are looked up
// with it and both have to be present.
DrawInputs GetDrawInputs(const Replay& replay, int32_t entry, int32_t materialIndex)
{
    return {replay.EntryNode(entry), replay.MaterialData(materialIndex), replay.MaterialShader(materialIndex)};
}

// Draws a node of the queue with the material of the command in place of its own. The node's
// callback does the drawing, so this works for any node kind, and the transform is the one stored
// in the node.
void DrawRendererCommand(Replay& replay, const rc::DrawRenderer& record)
{
    const DrawInputs in = GetDrawInputs(replay, record.entry, record.material);
    if (!in.IsValid())
        return;
    const int32_t nodeIndex = in.nodeIndex;
    const RenderNode& node = replay.queue.GetNode(nodeIndex);
    // A statically batched renderer owns a run of submeshes in the combined mesh. The asked
    // submesh is held within that run and then shifted to its start: with a run of 2 starting at
    // 5, submesh 3 becomes 1 and then 6. A count of 0 means no clamping, only the shift.
    int32_t subMesh = record.subMesh;
    if (node.staticBatchSubMeshCount != 0)
        subMesh = std::min<int32_t>(subMesh, node.staticBatchSubMeshCount - 1);
    subMesh += node.staticBatchFirstSubMesh;
    ForEachPass(replay, *in.shader, *in.material, record.pass, "DrawRenderer", [&](uint32_t channels) {
        // The matrix is set for each pass after it has been applied and before the callback, since
        // the callback is given no matrix.
        SetObjectMatrix(replay.device, node.worldMatrix, node.transformType);
        if (node.executeCallback != nullptr)
            node.executeCallback(replay.queue.GetNodes(), uint32_t(nodeIndex), channels, subMesh);
    });
}

// Draws a mesh with the matrix of the command; the node serves only to reach the mesh data. The
// scale class is worked out once before the passes, because the matrix is the same for all of
// them.
void DrawMeshCommand(Replay& replay, const rc::DrawMesh& record)
{
    const DrawInputs in = GetDrawInputs(replay, record.entry, record.material);
    if (!in.IsValid())
        return;
    const int32_t nodeIndex = in.nodeIndex;
    const MeshRenderNodeData* mesh = MeshRecordOf(replay.queue.GetNode(nodeIndex));
    const uint32_t scale = uint32_t(ClassifyMatrixScale(record.matrix, kScaleTolerance));
    ForEachPass(replay, *in.shader, *in.material, record.pass, "DrawMesh", [&](uint32_t channels) {
        SetObjectMatrix(replay.device, record.matrix, scale);
        HandProperties(replay, record.properties);
        MeshDrawSetup setup;
        // PrepareMeshForDraw runs for each pass, since the vertex channels it needs come from that
        // pass. A result of 0 leaves nothing to draw.
        if (mesh != nullptr && PrepareMeshForDraw(*mesh, replay.device, record.subMesh, channels, setup) != 0)
            DrawPreparedMesh(replay.device, setup);
    });
}

// The shared part of the four procedural draws, which differ only in the device call passed in as
// draw. They have no mesh and no render node, so the material is the only thing that can be
// missing, and the matrix is passed on as uniformly scaled without being classified.
void DrawProceduralCommand(Replay& replay, const Matrix4x4f& matrix, int32_t materialIndex, int32_t pass, int32_t properties, const char* command,
                           const std::function<void()>& draw)
{
    SharedMaterialData* material = replay.MaterialData(materialIndex);
    Shader* shader = replay.MaterialShader(materialIndex);
    if (material == nullptr || shader == nullptr)
        return;
    ForEachPass(replay, *shader, *material, pass, command, [&](uint32_t) {
        SetObjectMatrix(replay.device, matrix, kUniformScaleTransform);
        HandProperties(replay, properties);
        draw();
    });
}

// Draws many instances whose matrices and other values come from the property sheet of the
// command. Without that sheet there are no instances, so the command ends before any state is
// touched.
void DrawMeshInstancedCommand(Replay& replay, const rc::DrawMeshInstanced& record)
{
    const DrawInputs in = GetDrawInputs(replay, record.entry, record.material);
    const ShaderPropertySheet* instances = replay.Properties(record.properties);
    if (!in.IsValid() || instances == nullptr)
        return;
    const int32_t nodeIndex = in.nodeIndex;
    const MeshRenderNodeData* mesh = MeshRecordOf(replay.queue.GetNode(nodeIndex));
    // The instancing keyword has to be on before ForEachPass, because ApplyPass picks the shader
    // variant from the context's keywords. ForEachPass restores only to the set it found, which
    // includes this keyword, so the earlier set is saved here and put back at the end.
    const ShaderKeywordSet saved = replay.passContext.keywords;
    SetInstancingKeyword(replay.passContext, 1);
    // ForEachPass writes the programs of the current pass here before it calls the lambda, which
    // is why the lambda can read them by reference.
    ShaderSubProgram* programs[ShaderPass::kStageSlots] = {};
    ForEachPass(
        replay,
        *in.shader,
        *in.material,
        record.pass,
        "DrawMeshInstanced",
        [&](uint32_t channels) {
            // The layout of the instance data is read from the chosen programs, so it is rebuilt
            // for each pass. A stage without a program is passed as null.
            const GpuProgramParameters* stages[ShaderPass::kStageSlots] = {};
            for (int32_t i = 0; i < ShaderPass::kStageSlots; ++i)
                stages[i] = programs[i] != nullptr ? &programs[i]->GetParameters() : nullptr;
            InstancingProps layout;
            layout.Initialize(stages);
            MeshDrawSetup setup;
            // The pass is skipped when its variant takes no instance data, when the node is no
            // mesh or when there is nothing to draw. A mesh without an index buffer is skipped as
            // well.
            if (!layout.IsInstanced() || mesh == nullptr || PrepareMeshForDraw(*mesh, replay.device, record.subMesh, channels, setup) == 0 ||
                setup.streams.indexBuffer == nullptr)
                return;
            const InstancedGeometry geometry = MakeInstancedGeometry(setup);
            dynamic_array<JobFence> fences(kMemTempAlloc);
            // The batcher is handed the instance sheet itself, so HandProperties is not called for
            // this draw.
            InstancingBatcher::RenderPropertyBlock(replay.device, layout, fences, *instances, geometry, false, 0, false);
            // The batcher may leave jobs running and reports them in fences. They are waited for
            // here, before the local layout, geometry and fence array that belong to this pass go
            // away.
            CompleteJobFences(fences.data(), int32_t(fences.size()));
        },
        programs);
    replay.passContext.keywords = saved;
}

// The GPU buffer of the compute buffer with that handle (its buffer ID), or null when none lives.
GfxBuffer* ComputeBufferHandle(int32_t handle)
{
    const ComputeBuffer* buffer = ComputeBuffer::FindByBufferID(handle);
    return buffer != nullptr ? buffer->GetBufferHandle() : nullptr;
}

void DrawMeshInstancedIndirectCommand(Replay& replay, const rc::DrawMeshInstancedIndirect& record)
{
    const DrawInputs in = GetDrawInputs(replay, record.entry, record.material);
    if (!in.IsValid())
        return;
    const MeshRenderNodeData* mesh = MeshRecordOf(replay.queue.GetNode(in.nodeIndex));
    // Looked up once, ahead of the passes. When the buffer is gone the passes are still applied,
    // but nothing is drawn.
    const GfxBuffer* arguments = ComputeBufferHandle(record.arguments);
    const ShaderKeywordSet saved = replay.passContext.keywords;
    // Switched on ahead of ForEachPass so that the variant for procedural instancing is chosen,
    // and taken off again below with the saved set, as in DrawMeshInstancedCommand.
    replay.passContext.keywords.Enable(kKeywordProceduralInstancingOn);
    ForEachPass(replay, *in.shader, *in.material, record.pass, "DrawMeshInstancedIndirect", [&](uint32_t channels) {
        HandProperties(replay, record.properties);
        MeshDrawSetup setup;
        if (arguments == nullptr || mesh == nullptr || PrepareMeshForDraw(*mesh, replay.device, record.subMesh, channels, setup) == 0)
            return;
        const MeshDrawStreams& streams = setup.streams;
        // The instance count is not known on this side: the device takes the draw arguments from
        // the buffer, starting at the recorded byte offset.
        replay.device.DrawBuffersIndirect(streams.indexBuffer,
                                          streams.indexStride,
                                          streams.vertexBuffers,
                                          streams.strides,
                                          streams.count,
                                          setup.declaration,
                                          setup.range.topology,
                                          arguments->GetBufferID(),
                                          uint32_t(record.argumentsOffset));
    });
    replay.passContext.keywords = saved;
}

// The record holds an instance ID, resolved at replay time. A shader that no longer exists gives
// null, and the callers then skip the command.
ComputeShader* RecordComputeShader(InstanceID id)
{
    return PPtr<ComputeShader>(id).Get();
}

void SetComputeTextureCommand(Replay& replay, const rc::SetComputeTextureParam& record)
{
    ComputeShader* shader = RecordComputeShader(record.computeShader);
    if (shader == nullptr)
        return;
    // The texture is found in steps: the recorded asset if it still exists, else the render target
    // by type and name, created on the GPU if need be, else the built-in black texture. A target
    // that fails its check ends the command, while a target that resolves to null goes on to the
    // black texture.
    Texture* texture = PPtr<Texture>(record.texture).Get();
    if (texture == nullptr)
    {
        RenderTexture* target = nullptr;
        if (!GetAndCheckRT(replay.state, record.builtinType, record.targetNameID, "SetComputeTextureParam", target))
            return;
        texture = RenderTexture::EnsureCreated(target);
    }
    if (texture == nullptr)
        texture = BuiltinTextures::GetBlackTexture();
    if (texture == nullptr)
        return;
    // A level outside the chain is logged and replaced by level 0: level 5 of a texture with 4
    // levels binds level 0, and so does -1.
    int32_t mip = record.mipLevel;
    const int32_t mipCount = texture->GetMipmapCount();
    if (mip < 0 || mip >= mipCount)
    {
        LogOnce("Attempting to bind MIP %d of Texture ID %d as an UAV, but the texture only has %d MIP levels!",
                mip,
                int32_t(texture->GetTextureID().m_ID),
                mipCount);
        mip = 0;
    }
    // Only a render texture made with the random write flag can be written by the kernel; the last
    // argument of SetTextureParam carries the opposite, so for everything else it is true. The
    // type test has to come first, as it makes the cast valid.
    const bool randomWrite = texture->Is<RenderTexture>() && static_cast<RenderTexture*>(texture)->HasFlag(kRTFlagRandomWrite);
    FastPropertyName name;
    name.index = record.nameID;
    shader->SetTextureParam(record.kernel, name, texture->GetTextureID(), texture->GetDimension(), uint8_t(mip), false, !randomWrite);
}

void DispatchComputeCommand(Replay& replay, const rc::DispatchCompute& record)
{
    ComputeShader* shader = RecordComputeShader(record.computeShader);
    if (shader == nullptr)
        return;
    // The global properties of the context go along with the dispatch, so globals set earlier in
    // the same buffer reach the kernel.
    const ShaderPropertySheet* globals = &replay.passContext.properties;
    // A handle of 0 means a direct dispatch with the recorded group counts. Any other value means
    // that the counts come from that buffer, and if the buffer is no longer alive nothing is
    // dispatched.
    if (record.arguments == 0)
        shader->DispatchComputeShader(record.kernel, record.x, record.y, record.z, globals);
    else if (GfxBuffer* arguments = ComputeBufferHandle(record.arguments))
        shader->DispatchComputeShaderIndirect(record.kernel, arguments, uint32_t(record.argumentsOffset), globals);
}

// A readback request's callback: attached to a live request, else called at once with the failed one.
template<typename Record>
void HandReadbackCallback(const Record& record, const AsyncGPUReadbackRequest& request)
{
    const ManagedGCHandle handle{record.handle, record.kind, static_cast<ScriptingObjectPtr>(record.object)};
    // A strong handle keeps the object itself, so it can be used as it is; the other kinds have to
    // be resolved first.
    const ScriptingObjectPtr callback = handle.m_Kind == kGCHandleStrong ? handle.m_Object : handle.Resolve();
    AsyncReadbackManager* manager = GetAsyncReadbackManager();
    // A node can be reused for a later request. Its version then no longer equals the one in the
    // request, and a callback set on it would answer to the wrong request.
    if (manager != nullptr && request.node != nullptr && request.node->version == request.version)
        manager->SetCallback(request.node, callback);
    else
        AsyncReadbackManager::InvokeCallbackNow(callback, request);
}

void RequestBufferReadbackCommand(const rc::RequestBufferAsyncReadback& record)
{
    AsyncReadbackManager* manager = GetAsyncReadbackManager();
    // Without a manager the request stays empty. Its node is null, so HandReadbackCallback calls
    // the script at once and the caller is not left waiting.
    const AsyncGPUReadbackRequest request =
        manager != nullptr ? manager->RequestBuffer(record.buffer, uint32_t(record.size), uint32_t(record.offset)) : AsyncGPUReadbackRequest();
    HandReadbackCallback(record, request);
}

void RequestTextureReadbackCommand(const rc::RequestTextureAsyncReadback& record)
{
    AsyncReadbackManager* manager = GetAsyncReadbackManager();
    const AsyncGPUReadbackRequest request = manager != nullptr ? manager->RequestTexture(record.texture,
                                                                                         uint32_t(record.mip),
                                                                                         uint32_t(record.x),
                                                                                         uint32_t(record.width),
                                                                                         uint32_t(record.y),
                                                                                         uint32_t(record.height),
                                                                                         uint32_t(record.z),
                                                                                         uint32_t(record.depth),
                                                                                         record.format)
                                                               : AsyncGPUReadbackRequest();
    HandReadbackCallback(record, request);
}

void SetRenderTargetCommand(Replay& replay, const rc::SetRenderTarget& record)
{
    RenderTexture* target = nullptr;
    if (!replay.ResolveTarget(record.target, "SetRenderTarget", target))
        return;
    // The surfaces must exist before the binding is built from them. A null target stays null here
    // and is handed on to BuildBinding as it is.
    target = RenderTexture::EnsureCreated(target);
    GfxRenderTargetSetup setup = RenderTexture::BuildBinding(target, record.mipLevel, record.cubeFace, record.depthSlice, 0);
    // Only a recorded "don't care" replaces what BuildBinding chose. Any other recorded action
    // leaves the binding's own choice in place, and the same holds for the three tests that
    // follow.
    if (record.colorLoad == kGfxLoadActionDontCare)
        setup.colorLoadAction[0] = record.colorLoad;
    if (record.colorStore == kGfxStoreActionDontCare)
        setup.colorStoreAction[0] = record.colorStore;
    if (record.depthLoad == kGfxLoadActionDontCare)
        setup.depthLoadAction = record.depthLoad;
    if (record.depthStore == kGfxStoreActionDontCare)
        setup.depthStoreAction = record.depthStore;
    RenderTexture::ActivateBinding(setup, target, 0);
    // Raised only after the binding has been activated, so a command that failed to resolve its
    // target does not make RestoreState bind targets again.
    replay.targetsChanged = true;
}

// Binds several colour targets with one depth target. Everything is resolved before the device is
// touched, so one target that fails leaves the current binding as it was.
void SetRTBuffersCommand(Replay& replay, const rc::SetRTBuffers& record)
{
    // The record has room for a fixed number of targets, so the count is held between 0 and that
    // limit before it is used as an index.
    const int32_t count = std::clamp(record.colorCount, 0, GfxRenderTargetSetup::kMaxColorTargets);
    RenderSurfaceHandle colors[GfxRenderTargetSetup::kMaxColorTargets];
    RenderTexture* textures[GfxRenderTargetSetup::kMaxColorTargets] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        RenderTexture* texture = replay.ListedRenderTexture(record.colorIndices[i]);
        if (!GetAndCheckRT(replay.state, record.colorBuiltinTypes[i], record.colorNameIDs[i], "SetRenderTarget color buffer", texture))
            return;
        texture = RenderTexture::EnsureCreated(texture);
        textures[i] = texture;
        // A target that resolves to no texture stands for the back buffer; the depth surface below
        // follows the same rule.
        colors[i] = texture != nullptr ? texture->GetColorSurfaceHandle() : replay.device.GetBackBufferColorSurface();
    }
    RenderTexture* depthTexture = nullptr;
    if (!replay.ResolveTarget(record.depth, "SetRenderTarget depth buffer", depthTexture))
        return;
    depthTexture = RenderTexture::EnsureCreated(depthTexture);
    const RenderSurfaceHandle depth = depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle() : replay.device.GetBackBufferDepthSurface();
    GfxRenderTargetSetup setup;
    setup.colorCount = count;
    for (int32_t i = 0; i < count; ++i)
    {
        setup.color[i] = colors[i].object;
        // The setup is built by hand here, so loading and storing are written as the defaults
        // first and only "don't care" replaces them.
        setup.colorLoadAction[i] = kGfxLoadActionLoad;
        setup.colorStoreAction[i] = kGfxStoreActionStore;
        if (record.colorLoads[i] == kGfxLoadActionDontCare)
            setup.colorLoadAction[i] = record.colorLoads[i];
        if (record.colorStores[i] == kGfxStoreActionDontCare)
            setup.colorStoreAction[i] = record.colorStores[i];
    }
    setup.depth = depth.object;
    setup.mipLevel = record.mipLevel;
    setup.cubeFace = record.cubeFace;
    setup.depthSlice = record.depthSlice;
    if (record.depthLoad == kGfxLoadActionDontCare)
        setup.depthLoadAction = record.depthLoad;
    if (record.depthStore == kGfxStoreActionDontCare)
        setup.depthStoreAction = record.depthStore;
    // One render texture goes with the whole binding, the one of the first colour target. It is
    // null when that is the back buffer or when there is no colour target, as the array starts out
    // empty.
    RenderTexture::ActivateBinding(setup, textures[0], 0);
    replay.targetsChanged = true;
}

void CopyTextureCommand(Replay& replay, const rc::CopyTexture& record)
{
    Texture* source = nullptr;
    Texture* destination = nullptr;
    if (!replay.ResolveSource(record.source, "Copy source", source) || !replay.ResolveSource(record.destination, "Copy destination", destination))
        return;
    // A destination missing from the texture list came from ResolveSource as a render texture,
    // which makes the cast valid. It has to exist on the GPU before it can be copied into; a
    // listed texture is used as it is.
    if (destination != nullptr && replay.ListedTexture(record.destination.index) == nullptr)
        RenderTexture::EnsureCreated(static_cast<RenderTexture*>(destination));
    // The mode says how much of the record is filled: 1 copies the whole texture, 2 one element, 3
    // one mip level of an element and 4 a rectangle of that level. The fields beyond the mode are
    // not read.
    switch (record.mode)
    {
        case 1: CopyTexture(source, destination); break;
        case 2: CopyTexture(source, record.sourceElement, destination, record.destinationElement); break;
        case 3: CopyTexture(source, record.sourceElement, record.sourceMip, destination, record.destinationElement, record.destinationMip); break;
        case 4:
            CopyTexture(source,
                        record.sourceElement,
                        record.sourceMip,
                        record.sourceX,
                        record.sourceY,
                        record.sourceWidth,
                        record.sourceHeight,
                        destination,
                        record.destinationElement,
                        record.destinationMip,
                        record.destinationX,
                        record.destinationY);
            break;
        default: break;
    }
    RaiseUpdateCount(destination);
}

void BlitCommand(Replay& replay, const rc::Blit& record)
{
    Texture* source = replay.ListedTexture(record.source.index);
    // A failed source does not end the command at once. The result is kept and tested together
    // with the destination, after the active target has had its turn as the source.
    bool resolved = true;
    if (source == nullptr && record.source.builtinType != kCommandTargetCurrentActive)
        resolved = replay.ResolveSource(record.source, "Blit source", source);
    SharedMaterialData* materialData = replay.MaterialData(record.material);
    // The state's materials list runs parallel to sharedMaterials: the index was checked against
    // the shared data only and is then used for both.
    Material* material = materialData != nullptr ? replay.state.materials[size_t(record.material)] : nullptr;
    // When the blit goes to the target that is already active, the flag stays off so that the
    // target is not bound a second time.
    uint32_t blitFlags = record.destination.builtinType != kCommandTargetCurrentActive ? kBlitSetRenderTarget : 0u;
    // The source is set as _MainTex only if the material has that property; otherwise the material
    // is left to fetch its textures in its own way.
    if (source != nullptr && materialData != nullptr && materialData->properties.HasProperty(FastPropertyName("_MainTex").index))
        blitFlags |= kBlitSetMainTexture;
    // Without a source and with type 1 the active target is the source.
    if (source == nullptr && record.source.builtinType == kCommandTargetCurrentActive)
    {
        RenderTexture* active = nullptr;
        resolved = GetAndCheckRT(replay.state, kCommandTargetCurrentActive, -1, "Blit source", active) && resolved;
        source = active;
    }
    RenderTexture* destination = nullptr;
    if (!replay.ResolveTarget(record.destination, "Blit destination", destination) || !resolved)
        return;
    int32_t slice = record.destinationSlice;
    // Drawing into the active target uses slice 0. If source and destination are both 2D arrays
    // (dimension 5) with vrUsage 2, the slice becomes -1, whatever the record says. In all other
    // cases the recorded slice is used.
    if (record.destination.builtinType == kCommandTargetCurrentActive)
        slice = 0;
    else if (source != nullptr && destination != nullptr && source->GetDimension() == 5 && destination->GetDimension() == 5 &&
             source->Is<RenderTexture>() && static_cast<RenderTexture*>(source)->GetRenderTextureDesc().vrUsage == 2 &&
             destination->GetRenderTextureDesc().vrUsage == 2)
        slice = -1;
    if (material == nullptr)
        ImageFilterBlit::Blit(replay.passContext,
                              source,
                              destination,
                              record.sourceSlice,
                              slice,
                              Vector2f(record.scaleX, record.scaleY),
                              Vector2f(record.offsetX, record.offsetY),
                              blitFlags);
    else
        // A material blit draws the whole target: the record's scale and offset are not used.
        ImageFilterBlit::BlitWithMaterial(
            replay.passContext, source, destination, slice, *material, record.pass, blitFlags, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    // The blit has written to the destination and may have bound it, so its update count goes up
    // and the replay must restore the targets at its end.
    RaiseUpdateCount(destination);
    replay.targetsChanged = true;
}

// The two matrices are optional on their own. The projection is set first, so that the view set
// after it meets the new one; when only the projection changes, the combined matrix is updated by
// an explicit call.
void SetViewProjectionCommand(Replay& replay, const rc::SetViewProjectionMatrices& record)
{
    if (record.setProjection != 0)
        replay.device.SetProjectionMatrix(record.projection);
    if (record.setView != 0)
        replay.device.SetViewMatrix(record.view);
    else if (record.setProjection != 0)
        replay.device.UpdateViewProjectionMatrix();
    // The device's culling planes follow from the matrices, so they are refreshed after both are
    // in place.
    UpdateDeviceFrustumPlanes(replay.device);
}

void ShadowSamplingCommand(Replay& replay, const rc::SetShadowSamplingMode& record)
{
    RenderTexture* target = nullptr;
    // Only a texture whose usable colour format is a depth-stencil format can be a shadow map.
    // Others, and the back buffer, which resolves to null, are passed over without a message.
    if (!replay.ResolveTarget(record.target, "Shadowmap", target) || target == nullptr || !IsStencilFormat(target->GetUsableColorFormat()))
        return;
    // The filter is noted before it is changed, and only the first time. A second command on the
    // same shadow map would otherwise store the filter 0 set below as the original one.
    if (replay.shadowSampled == nullptr)
    {
        replay.shadowSampled = target;
        replay.shadowSampledFilter = target->GetSettings().m_FilterMode;
    }
    target->SetShadowSamplingMode(record.mode);
    // Mode 1 also switches the filter to 0. The other modes leave the filter as it is, even if an
    // earlier command set it to 0.
    if (record.mode == 1)
        target->SetFilterMode(0);
}

// The request record of a plug-in custom blit.
struct PluginCustomBlitRequest
{
    uint32_t source;
    uint32_t padding;
    void* destination;
    uint32_t command;
    uint32_t commandParameter;
    uint32_t commandFlags;
};

void PluginCustomBlitCommand(Replay& replay, const rc::IssuePluginCustomBlit& record)
{
    RenderTexture* source = ResolveRenderTargetOrTexture(replay.state, record.source, "Plugin Custom Blit Source");
    RenderTexture* destination = ResolveRenderTargetOrTexture(replay.state, record.destination, "Plugin Custom Blit Destination");
    // Cleared first, so that a source or a destination that did not resolve reaches the plug-in as
    // 0 or null and the padding holds no stray bytes.
    PluginCustomBlitRequest request = {};
    request.source = source != nullptr ? uint32_t(source->GetTextureID().m_ID) : 0u;
    if (destination != nullptr)
        request.destination = IsStencilFormat(destination->GetUsableColorFormat()) ? destination->GetDepthSurfaceHandle().object
                                                                                   : destination->GetColorSurfaceHandle().object;
    request.command = record.command;
    request.commandParameter = record.commandParameter;
    request.commandFlags = record.commandFlags;
    // The request lives on this stack frame, so the pointer is valid only until this function
    // returns.
    replay.device.IssuePluginCustomEvent(reinterpret_cast<GfxPluginEventAndDataCallback>(record.callback), &request);
}

void PluginTextureUpdateCommand(Replay& replay, const rc::IssuePluginTextureUpdate& record)
{
    // Six 64-bit words: the layout byte, a zero word, then the values at the layout's offsets.
    GfxTextureUpdateParams params;
    params.layout = record.layout;
    // The values are written as bytes with memcpy because their places depend on the layout.
    // Layout 0 puts the user value at byte 16 and the texture ID right behind it at 20; the other
    // layout puts the texture ID at 16 and the user value in the next 64-bit word, at 24.
    uint8_t* words = reinterpret_cast<uint8_t*>(&params);
    if (record.layout == 0)
    {
        std::memcpy(words + 16, &record.userValue, 4);
        std::memcpy(words + 20, &record.textureID, 4);
    }
    else
    {
        std::memcpy(words + 16, &record.textureID, 4);
        std::memcpy(words + 24, &record.userValue, 4);
    }
    replay.device.IssuePluginCustomTextureUpdate(reinterpret_cast<GfxPluginTextureUpdateCallback>(record.callback), params);
}

// Does one command. The reader stands on the current record, and Get must be called with the type
// that belongs to the id, since the id is the only thing that tells how the bytes are laid out.
// Small commands are done in place; larger ones have a function above. Numbers that no case names
// do nothing.
void PerformCommand(Replay& replay, uint32_t id, const RenderCommandReader& reader)
{
    GfxDevice& device = replay.device;
    ShaderPropertySheet& globals = replay.passContext.properties;
    switch (id)
    {
        case kRenderCommandDrawRenderer: DrawRendererCommand(replay, reader.Get<rc::DrawRenderer>()); break;
        case kRenderCommandDrawMesh: DrawMeshCommand(replay, reader.Get<rc::DrawMesh>()); break;
        case kRenderCommandDrawProcedural:
        {
            const rc::DrawProcedural& r = reader.Get<rc::DrawProcedural>();
            DrawProceduralCommand(replay, r.matrix, r.material, r.pass, r.properties, "DrawProcedural", [&] {
                device.DrawProcedural(uint32_t(r.topology), uint32_t(r.vertexCount), uint32_t(r.instanceCount));
            });
            break;
        }
        case kRenderCommandDrawProceduralIndexed:
        {
            const rc::DrawProceduralIndexed& r = reader.Get<rc::DrawProceduralIndexed>();
            DrawProceduralCommand(replay, r.matrix, r.material, r.pass, r.properties, "DrawProceduralIndexed", [&] {
                // Without an index buffer the draw falls back to a plain one that uses the index
                // count as the vertex count: 36 indices become 36 vertices.
                if (r.indexBuffer != nullptr)
                    device.DrawProceduralIndexed(r.indexBuffer, uint32_t(r.topology), uint32_t(r.indexCount), uint32_t(r.instanceCount));
                else
                    device.DrawProcedural(uint32_t(r.topology), uint32_t(r.indexCount), uint32_t(r.instanceCount));
            });
            break;
        }
        // The indirect draws name their arguments buffer by its handle; a buffer no longer alive
        // draws nothing.
        case kRenderCommandDrawProceduralIndirect:
        {
            const rc::DrawProceduralIndirect& r = reader.Get<rc::DrawProceduralIndirect>();
            DrawProceduralCommand(replay, r.matrix, r.material, r.pass, r.properties, "DrawProceduralIndirect", [&] {
                if (GfxBuffer* arguments = ComputeBufferHandle(r.arguments))
                    device.DrawProceduralIndirect(uint32_t(r.topology), arguments, uint32_t(r.argumentsOffset));
            });
            break;
        }
        case kRenderCommandDrawProceduralIndexedIndirect:
        {
            const rc::DrawProceduralIndexedIndirect& r = reader.Get<rc::DrawProceduralIndexedIndirect>();
            DrawProceduralCommand(replay, r.matrix, r.material, r.pass, r.properties, "DrawProceduralIndexedIndirect", [&] {
                if (GfxBuffer* arguments = ComputeBufferHandle(r.arguments))
                    device.DrawProceduralIndexedIndirect(r.indexBuffer, uint32_t(r.topology), arguments, uint32_t(r.argumentsOffset));
            });
            break;
        }
        case kRenderCommandDrawMeshInstancedIndirect: DrawMeshInstancedIndirectCommand(replay, reader.Get<rc::DrawMeshInstancedIndirect>()); break;
        case kRenderCommandSetComputeParams:
        {
            const rc::SetComputeParams& r = reader.Get<rc::SetComputeParams>();
            if (ComputeShader* shader = RecordComputeShader(r.computeShader))
            {
                FastPropertyName name;
                name.index = r.nameID;
                // The value itself follows the record in the stream as byteCount bytes, and the
                // payload pointer leads to it.
                shader->SetValueParam(name, uint32_t(r.byteCount), reader.GetPayload(), false);
            }
            break;
        }
        case kRenderCommandSetComputeTextureParam: SetComputeTextureCommand(replay, reader.Get<rc::SetComputeTextureParam>()); break;
        case kRenderCommandSetComputeBufferParam:
        {
            const rc::SetComputeBufferParam& r = reader.Get<rc::SetComputeBufferParam>();
            if (ComputeShader* shader = RecordComputeShader(r.computeShader))
            {
                FastPropertyName name;
                name.index = r.nameID;
                // The handle may lead to no live buffer, in which case null is passed as the
                // buffer.
                shader->SetBufferParam(r.kernel, name, ComputeBufferHandle(r.buffer), false);
            }
            break;
        }
        case kRenderCommandDispatchCompute: DispatchComputeCommand(replay, reader.Get<rc::DispatchCompute>()); break;
        case kRenderCommandDrawMeshInstanced: DrawMeshInstancedCommand(replay, reader.Get<rc::DrawMeshInstanced>()); break;
        case kRenderCommandDrawOcclusionMesh: break; // only a VR device draws one, and it draws none here
        case kRenderCommandCopyCounterValue:
        {
            const rc::CopyCounterValue& r = reader.Get<rc::CopyCounterValue>();
            if (r.source != nullptr && r.destination != nullptr)
                device.CopyComputeBufferCount(r.source, r.destination, uint32_t(r.destinationOffset));
            break;
        }
        case kRenderCommandSetRenderTarget: SetRenderTargetCommand(replay, reader.Get<rc::SetRenderTarget>()); break;
        case kRenderCommandSetRTBuffers: SetRTBuffersCommand(replay, reader.Get<rc::SetRTBuffers>()); break;
        case kRenderCommandSetRandomWriteTexture:
        {
            const rc::SetRandomWriteTexture& r = reader.Get<rc::SetRandomWriteTexture>();
            RenderTexture* target = nullptr;
            if (!replay.ResolveTarget(r.target, "SetRWTexture target", target))
                break;
            // Starts out as the empty ID. When the target has no random write flag or cannot be
            // created, the slot is still set, with the empty ID, and so does not keep an earlier
            // texture.
            TextureID bound;
            if (target != nullptr && !target->HasFlag(kRTFlagRandomWrite))
                LogOnce("CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it does not have random write enabled",
                        target->GetName());
            else if (target != nullptr && RenderTexture::EnsureCreated(target) != nullptr)
                bound = target->GetTextureID();
            device.SetRandomWriteTargetTexture(r.slot, bound);
            break;
        }
        case kRenderCommandSetRandomWriteBuffer:
        {
            const rc::SetRandomWriteBuffer& r = reader.Get<rc::SetRandomWriteBuffer>();
            // The hidden counter is set to 0 before the buffer is bound, unless the record asks to
            // keep its value. A null buffer has no counter, so only the slot is set.
            if (r.preserveCounter == 0 && r.buffer != nullptr)
                device.SetComputeBufferCounterValue(r.buffer, 0);
            device.SetRandomWriteTargetBuffer(r.slot, r.buffer);
            break;
        }
        case kRenderCommandClearRandomWriteTargets: device.ClearRandomWriteTargets(); break;
        case kRenderCommandSetViewport:
        {
            const rc::Rect& r = reader.Get<rc::Rect>();
            device.SetViewport(RectInt{r.x, r.y, r.width, r.height});
            break;
        }
        case kRenderCommandEnableScissor:
        {
            const rc::Rect& r = reader.Get<rc::Rect>();
            device.SetScissorRect(RectInt{r.x, r.y, r.width, r.height});
            // Raised when the scissor is switched off as well, because either change has to be
            // undone by RestoreState.
            replay.scissorChanged = true;
            break;
        }
        case kRenderCommandDisableScissor:
            device.DisableScissor();
            replay.scissorChanged = true;
            break;
        case kRenderCommandCopyTexture: CopyTextureCommand(replay, reader.Get<rc::CopyTexture>()); break;
        case kRenderCommandConvertTexture:
        {
            const rc::ConvertTexture& r = reader.Get<rc::ConvertTexture>();
            // Both textures come from the list alone; unlike the copy command, no render target is
            // resolved by name.
            ConvertTexture(replay.ListedTexture(r.source), r.sourceElement, replay.ListedTexture(r.destination), r.destinationElement);
            break;
        }
        case kRenderCommandBlit: BlitCommand(replay, reader.Get<rc::Blit>()); break;
        case kRenderCommandClearRenderTarget:
        {
            const rc::ClearRenderTarget& r = reader.Get<rc::ClearRenderTarget>();
            // Directly on the device where it can, else through the clear quad.
            ClearCurrentViewport(device, r.flags, ColorRGBAf(r.color[0], r.color[1], r.color[2], r.color[3]), r.stencil, r.depth);
            break;
        }
        // Temporary targets are kept in the state under their name, which is how later commands of
        // the buffer find them.
        case kRenderCommandGetTemporaryRT: GetTemporaryRTCommand(replay.state, reader.Get<rc::GetTemporaryRT>(), replay.passContext); break;
        case kRenderCommandReleaseTemporaryRT: ReleaseTemporaryRTCommand(replay.state, reader.Get<rc::NameOnly>().nameID); break;
        case kRenderCommandSetSinglePassStereo: device.SetSinglePassStereo(reader.Get<rc::IntValue>().value); break;
        case kRenderCommandSetGlobalFloat:
        {
            const rc::SetGlobalFloat& r = reader.Get<rc::SetGlobalFloat>();
            // Globals go into the pass context's sheet and not to the device, so they take effect
            // when the next pass is applied. RestoreState does not touch the sheet, and they stay
            // set after the replay.
            globals.SetFloat(r.nameID, 0, r.value);
            break;
        }
        case kRenderCommandSetGlobalVector:
        {
            const rc::SetGlobalVector& r = reader.Get<rc::SetGlobalVector>();
            const Vector4f value(r.value[0], r.value[1], r.value[2], r.value[3]);
            // The upper bits of a name index tell its kind. A built-in vector goes to the device
            // values under its remaining index bits; an ordinary name goes into the global sheet.
            if ((uint32_t(r.nameID) & FastPropertyName::kKindMask) == FastPropertyName::kBuiltinVectorBits)
                SetBuiltinVector(int32_t(uint32_t(r.nameID) & FastPropertyName::kIndexMask), value);
            else
                globals.SetVector(r.nameID, value, 0);
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            const rc::SetGlobalMatrix& r = reader.Get<rc::SetGlobalMatrix>();
            if ((uint32_t(r.nameID) & FastPropertyName::kKindMask) == FastPropertyName::kBuiltinMatrixBits)
            {
                const uint32_t index = uint32_t(r.nameID) & FastPropertyName::kIndexMask;
                // The built-in matrices form a fixed array, so an index at or past its end is
                // dropped.
                if (index < uint32_t(GfxDeviceState::kBuiltinMatrixCount))
                    device.SetBuiltinMatrix(GfxBuiltinMatrix(index), r.value);
            }
            else
                globals.SetMatrix(r.nameID, r.value, 0);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            const rc::SetGlobalTexture& r = reader.Get<rc::SetGlobalTexture>();
            // A built-in type of -1 means that the source is a listed texture. It is set even if
            // the list gives null, whereas a render target that fails to resolve leaves the
            // property with its former value.
            if (r.source.builtinType == -1)
                SetSheetTexture(globals, TexturePropertyNames(r.nameID), replay.ListedTexture(r.source.index));
            else
            {
                Texture* texture = nullptr;
                if (replay.ResolveSource(r.source, "SetGlobalTexture", texture))
                    SetSheetTexture(globals, TexturePropertyNames(r.nameID), texture);
            }
            break;
        }
        case kRenderCommandSetGlobalBuffer:
        {
            const rc::SetGlobalBuffer& r = reader.Get<rc::SetGlobalBuffer>();
            globals.SetBuffer(r.nameID, r.buffer, 0);
            break;
        }
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
        {
            const rc::SetGlobalArray& r = reader.Get<rc::SetGlobalArray>();
            // The element type is the distance from the first of the three commands: 0 for floats,
            // 1 for vectors and 2 for matrices. This needs the three numbers to be consecutive in
            // that order. An empty array leaves the property alone.
            if (r.count > 0)
                globals.SetArrayProperty(r.nameID, int32_t(id - kRenderCommandSetGlobalFloatArray), reader.GetPayload(), r.count);
            break;
        }
        case kRenderCommandSetShaderKeyword:
        {
            const rc::SetShaderKeyword& r = reader.Get<rc::SetShaderKeyword>();
            // The keyword set is a bit field of kWordCount words of 64 bits, so a number outside
            // it would address memory past the set.
            if (r.keyword < 0 || r.keyword >= ShaderKeywordSet::kWordCount * 64)
                break;
            // The change is made in the pass context and lasts for the commands that follow. The
            // draws put back the keywords they add themselves but keep this one.
            if (r.enable != 0)
                replay.passContext.keywords.Enable(r.keyword);
            else
                replay.passContext.keywords.Disable(r.keyword);
            break;
        }
        case kRenderCommandSetViewProjectionMatrices: SetViewProjectionCommand(replay, reader.Get<rc::SetViewProjectionMatrices>()); break;
        case kRenderCommandSetGlobalDepthBias:
        {
            const rc::SetGlobalDepthBias& r = reader.Get<rc::SetGlobalDepthBias>();
            device.SetGlobalDepthBias(r.bias, r.slopeBias);
            break;
        }
        case kRenderCommandSetShadowSamplingMode: ShadowSamplingCommand(replay, reader.Get<rc::SetShadowSamplingMode>()); break;
        case kRenderCommandIssuePluginEvent:
        {
            const rc::IssuePluginEvent& r = reader.Get<rc::IssuePluginEvent>();
            if (r.callback != nullptr)
                device.IssuePluginEventCallback(r.callback, r.eventID);
            break;
        }
        // Profiler markers have no effect on what is drawn, so the replay steps over them.
        case kRenderCommandBeginSample:
        case kRenderCommandEndSample: break;
        case kRenderCommandCreateGPUFence:
        {
            const rc::CreateGPUFence& r = reader.Get<rc::CreateGPUFence>();
            // The fence object is shared with the script side; the device fills in its deviceFence
            // here, and a later wait command reads it from the same object.
            if (r.fence != nullptr)
                device.InsertGPUFence(r.fence->deviceFence);
            break;
        }
        case kRenderCommandWaitOnGPUFence:
        {
            const rc::WaitOnGPUFence& r = reader.Get<rc::WaitOnGPUFence>();
            if (r.fence != nullptr)
                device.WaitOnGPUFence(r.fence->deviceFence, r.stage);
            break;
        }
        case kRenderCommandGenerateMips:
            // The texture is named by its instance ID, so one destroyed since the recording is
            // simply skipped.
            if (RenderTexture* texture = PPtr<RenderTexture>(reader.Get<rc::IntValue>().value).Get())
                texture->GenerateMips();
            break;
        case kRenderCommandResolveAntiAliasedSurface:
        {
            const rc::ResolveAntiAliasedSurface& r = reader.Get<rc::ResolveAntiAliasedSurface>();
            RenderTexture* texture = PPtr<RenderTexture>(r.texture).Get();
            if (texture == nullptr)
                break;
            // With a live target the samples are resolved into that texture; without one the
            // texture is resolved into its own surface.
            if (RenderTexture* target = PPtr<RenderTexture>(r.target).Get())
                texture->ResolveAntiAliasedSurfaceTo(*target);
            else
                texture->ResolveAntiAliasedSurface();
            break;
        }
        case kRenderCommandIssuePluginEventAndData:
        {
            const rc::IssuePluginEventAndData& r = reader.Get<rc::IssuePluginEventAndData>();
            device.IssuePluginEventAndData(r.callback, r.eventID, r.data, 0);
            break;
        }
        case kRenderCommandIssuePluginCustomBlit: PluginCustomBlitCommand(replay, reader.Get<rc::IssuePluginCustomBlit>()); break;
        case kRenderCommandIssuePluginTextureUpdate: PluginTextureUpdateCommand(replay, reader.Get<rc::IssuePluginTextureUpdate>()); break;
        // Only the low byte counts: 1 inverts the culling, and 256 would be the same as 0.
        case kRenderCommandSetInvertCulling: device.SetInvertCulling(reader.Get<rc::IntValue>().value & 0xFF); break;
        // This engine has no asynchronous readback manager: nothing can take the request.
        case kRenderCommandRequestBufferAsyncReadback: RequestBufferReadbackCommand(reader.Get<rc::RequestBufferAsyncReadback>()); break;
        case kRenderCommandRequestTextureAsyncReadback: RequestTextureReadbackCommand(reader.Get<rc::RequestTextureAsyncReadback>()); break;
        case kRenderCommandSetGlobalConstantBuffer:
        {
            const rc::SetGlobalConstantBuffer& r = reader.Get<rc::SetGlobalConstantBuffer>();
            // A constant buffer is bound as a range, so the offset and size are stored in the
            // global sheet along with the buffer.
            globals.SetConstantBuffer(r.nameID, r.buffer, r.offset, r.size, 0);
            break;
        }
        case kRenderCommandIncrementUpdateCount:
        {
            const CommandTargetRecord& r = reader.Get<CommandTargetRecord>();
            Texture* texture = replay.ListedTexture(r.index);
            // The type for the active target is not resolved here, so such a record raises no
            // count.
            if (texture == nullptr && r.builtinType != kCommandTargetCurrentActive)
                replay.ResolveSource(r, "Blit source", texture);
            RaiseUpdateCount(texture);
            break;
        }
        default: break;
    }
}

// Takes the snapshot before the first command runs. It reads only, so taking it for a buffer that
// changes nothing has no effect on the device.
void SaveState(GfxDevice& device, SavedDeviceState& saved)
{
    device.GetGlobalDepthBias(saved.depthBias, saved.slopeBias);
    saved.scissorEnabled = device.IsScissorEnabled();
    saved.scissor = device.GetScissorRect();
    saved.view = device.GetViewMatrix();
    saved.world = device.GetWorldMatrix();
    saved.projection = device.GetProjectionMatrix();
    // The count is held to the size of the arrays, as it also limits the copies made in
    // RestoreState.
    saved.targetCount = std::min(device.GetActiveRenderTargets(saved.colors, saved.depth), GfxRenderTargetSetup::kMaxColorTargets);
    for (int32_t i = 0; i < saved.targetCount; ++i)
        saved.textures[i] = RenderTexture::GetActive(i);
}

// Undoes what the commands changed. Depth bias and matrices are always written back; targets,
// scissor and shadow sampling only when a command touched them, which spares a needless rebinding
// of the targets.
void RestoreState(Replay& replay, const SavedDeviceState& saved)
{
    GfxDevice& device = replay.device;
    if (replay.shadowSampled != nullptr)
    {
        replay.shadowSampled->SetShadowSamplingMode(0);
        replay.shadowSampled->SetFilterMode(replay.shadowSampledFilter);
    }
    if (replay.targetsChanged)
    {
        RenderSurfaceHandle colors[GfxRenderTargetSetup::kMaxColorTargets];
        RenderTexture* textures[GfxRenderTargetSetup::kMaxColorTargets] = {};
        std::copy(saved.colors, saved.colors + saved.targetCount, colors);
        int32_t count = saved.targetCount;
        RenderSurfaceHandle depth = saved.depth;
        // If no valid colour target was bound before the replay, the back buffer is bound as the
        // single target. A depth surface that was valid is kept, and only a missing one is
        // replaced by that of the back buffer.
        if (count == 0 || !colors[0].IsValid())
        {
            count = 1;
            colors[0] = device.GetBackBufferColorSurface();
            depth = depth.IsValid() ? depth : device.GetBackBufferDepthSurface();
        }
        std::copy(saved.textures, saved.textures + saved.targetCount, textures);
        // The viewport a buffer set outlives the replay: binding the targets again keeps it.
        RenderTexture::SetActiveMultiple(count, colors, depth, textures, 0, -1, 0, kRTActivateNoViewport);
    }
    // The flag was set to 1 for the length of the replay. Giving back the former value, not 0,
    // keeps it right when one replay runs inside another.
    replay.passContext.replayFlag = saved.passFlag;
    device.SetGlobalDepthBias(saved.depthBias, saved.slopeBias);
    if (replay.scissorChanged)
    {
        // The rectangle alone is not enough: if the scissor was off before, it has to be switched
        // off again.
        if (saved.scissorEnabled)
            device.SetScissorRect(saved.scissor);
        else
            device.DisableScissor();
    }
    // Same order as in SetViewProjectionCommand, projection before view, with the frustum planes
    // refreshed last from the restored matrices.
    device.SetProjectionMatrix(saved.projection);
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    UpdateDeviceFrustumPlanes(device);
}
}

// The state owns the lists that the records index into, so it is prepared for this buffer and
// destroyed right after the run. A caller that manages the state itself uses
// ExecuteCommandBufferCommands instead.
void ExecuteCommandBuffer(const RenderingCommandBuffer& buffer, ShaderPassContext& passContext, RenderNodeQueue& queue, uint32_t flags,
                          CommandBufferTempRTList* tempRTs, int32_t executionQueue, RenderTexture* cameraTargetOverride)
{
    RenderingCommandBufferState* state = PrepareCommandBufferState(buffer, queue, tempRTs, cameraTargetOverride);
    ExecuteCommandBufferCommands(buffer, passContext, queue, *state, flags, executionQueue);
    DestroyCommandBufferState(state);
}

void ExecuteCommandBufferCommands(const RenderingCommandBuffer& buffer, ShaderPassContext& passContext, RenderNodeQueue& queue,
                                  RenderingCommandBufferState& state, uint32_t flags, int32_t executionQueue)
{
    // An empty buffer leaves before the device is asked for anything, so neither the state nor the
    // queue type is touched.
    if (buffer.IsEmpty())
        return;
    GfxDevice& device = *GetGfxDevice();
    SavedDeviceState saved;
    SaveState(device, saved);
    // The flag is part of the pass context, which SaveState does not see, so it is saved by hand
    // before it is overwritten.
    saved.passFlag = passContext.replayFlag;
    passContext.replayFlag = 1;
    device.SetCommandQueueType(executionQueue);
    const bool asyncQueue = executionQueue != kCommandBufferGraphicsQueue;
    // Only a message: the buffer still runs on the queue that was asked for.
    if (asyncQueue && (buffer.GetExecutionFlags() & kCommandBufferExecutionAsyncCompute) == 0)
        LogOnce("CommandBuffer '%s' is being executed on an async compute queue but does not have the CommandBufferExecutionFlag AsyncCompute. Use "
                "CommandBuffer.SetExecutionFlags() to fix this.",
                buffer.GetName().c_str());

    Replay replay{buffer, passContext, queue, state, device};
    const dynamic_array<uint8_t>& stream = buffer.GetStream();
    RenderCommandReader reader(stream.data(), stream.size());
    // The name of the last command performed, kept for the messages. It is empty until the first
    // command is done and helps to find the place in the stream where things went wrong.
    const char* previous = "";
    for (RenderCommandReader::Result result = reader.Next(); result != RenderCommandReader::kEnd; result = reader.Next())
    {
        // The length of an unknown record cannot be told, so the position of the next one is lost
        // and the replay stops. The loop is left with break and not return, so that the queue type
        // and the saved state below are still put back.
        if (result == RenderCommandReader::kInvalid)
        {
            LogOnce("Unknown RenderingCommandBuffer command: %d (previous command: %s) in %s", reader.GetID(), previous, replay.Name());
            break;
        }
        const uint32_t id = uint32_t(reader.GetID());
        PerformCommand(replay, id, reader);
        if (asyncQueue && !IsAsyncComputeCommand(id))
            LogOnce("Command buffer %s contains at least one command (command type: %s) that is not suitable to be executed in async compute: "
                    "(previous command: %s)",
                    replay.Name(),
                    GetRenderCommandName(id),
                    previous);
        previous = GetRenderCommandName(id);
    }

    // The queue is switched back before the restore, so the calls that bind targets and set state
    // run on the graphics queue. This happens even when the caller keeps the state.
    if (asyncQueue)
        device.SetCommandQueueType(kCommandBufferGraphicsQueue);
    // With the keep flag, the targets, matrices, scissor and bias set by the buffer stay in force
    // for the caller's next work.
    if ((flags & kCommandBufferExecuteKeepState) == 0)
        RestoreState(replay, saved);
}
