/*
 * Builds, serves and tears down the lookup state that one command buffer replay works from.
 * PrepareCommandBufferState resolves the ID lists, takes the material references, snapshots the
 * camera's textures and then adds the nodes, last because node building reads the resolved
 * materials. While commands run, the temporary texture commands change the list behind tempRTs and
 * the lookups read it, so what a name resolves to depends on the commands already run.
 * DestroyCommandBufferState ends the sequence.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

#define VZ_SOURCE_UNIT_OVERRIDE "./Runtime/Graphics/CommandBuffer/RenderingCommandBufferState"

namespace
{
constexpr int32_t kWarningMode = 512;

// The current camera's built-in render textures: 1 the active target, 2 to 4 the camera's target,
// depth and depth-normals textures, the others from the current camera stack's table.
void FillBuiltinTextures(RenderTexture* out[kCommandTargetBuiltinCount])
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // Without a manager or a current camera the array is left untouched. The state's array starts
    // out all null, so later lookups find nothing there unless the camera target is overridden.
    if (camera == nullptr)
        return;
    const CameraStackState* stack = manager->GetCurrentStack();
    for (int32_t type = 0; type < kCommandTargetBuiltinCount; ++type)
    {
        switch (type)
        {
            case kCommandTargetCurrentActive: out[type] = RenderTexture::GetActive(0); break;
            case kCommandTargetCameraTarget: out[type] = camera->GetTargetTexture(); break;
            case kCommandTargetDepth: out[type] = camera->GetDepthTexture(); break;
            case kCommandTargetDepthNormals: out[type] = camera->GetDepthNormalsTexture(); break;
            default: out[type] = stack != nullptr ? stack->GetBuiltinTexture(type) : nullptr; break;
        }
    }
}

// Keeps positions: out[i] belongs to ids[i], so an index stored in a draw entry also fits the
// resolved list.
template<typename T>
void ResolveList(const dynamic_array<InstanceID>& ids, dynamic_array<T*>& out)
{
    out.resize_uninitialized(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        out[i] = PPtr<T>(ids[i]).Get();
}

// Zeroes the raw bytes of the node, which leaves its callback and customData pointers null.
void ResetNode(RenderNode& node)
{
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
}

// A mesh draw entry's node: the mesh's geometry in a record from the queue's pages, drawn and
// released by the mesh node callbacks.
void FillMeshNode(RenderNode& node, Mesh& mesh, PageBumpAllocator& allocator)
{
    PerformPendingMeshUpload(mesh);
    ResetNode(node);
    MeshRenderNodeData* record = static_cast<MeshRenderNodeData*>(allocator.Allocate(sizeof(MeshRenderNodeData)));
    if (record == nullptr)
        return;
    FillMeshRenderNodeData(mesh, nullptr, *record);
    node.worldMatrix = kMatrix4x4Identity;
    node.geometryBatchID = mesh.GetMeshID();
    node.customData = record;
    node.executeCallback = &DrawMeshRenderNode;
    node.cleanupCallback = &CleanupMeshRenderNode;
}

// Appends one queue node per draw entry, even when nothing will be drawn. With 10 nodes already
// queued, a mesh entry with a null material followed by a valid mesh entry takes nodes 10 and 11
// and gives drawNodes {-1, 11}.
void AddDrawNodes(RenderingCommandBufferState& state, RenderNodeQueue& queue)
{
    const dynamic_array<CommandBufferDrawEntry>& entries = state.buffer->GetDrawEntries();
    // Filled with -1 before the early return, so the list matches the entries and the failing
    // paths need not write.
    state.drawNodes.resize_initialized(entries.size(), -1);
    if (entries.empty())
        return;
    LightProbeContext probes;
    probes.data = GetSceneLightProbeData();
    PageBumpAllocator allocator;
    allocator.Initialize(queue.GetPageAllocator());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const CommandBufferDrawEntry& entry = entries[i];
        const int32_t nodeIndex = queue.GetCount();
        RenderNode& node = queue.AppendNode();
        const bool hasMaterial =
            entry.material >= 0 && size_t(entry.material) < state.materials.size() && state.materials[size_t(entry.material)] != nullptr;
        Renderer* renderer = PPtr<Renderer>(entry.renderer).Get();
        Mesh* mesh = PPtr<Mesh>(entry.mesh).Get();
        if (renderer != nullptr && hasMaterial)
        {
            ResetNode(node);
            const RenderNodeAddArgs args = {0, uint32_t(nodeIndex), &allocator, &probes};
            const uint32_t added = renderer->AddAsRenderNode(queue, args);
            if (added != BaseRenderer::kDropNode)
            {
                state.drawNodes[i] = int32_t(added);
                continue;
            }
            // The node is fetched again by index rather than through the reference, since the
            // renderer was given the queue in between. A dropped renderer leaves the entry at -1
            // and does not go on to the mesh branch.
            ResetNode(queue.GetNode(nodeIndex));
            continue;
        }
        if (hasMaterial && mesh != nullptr)
        {
            Material& material = *state.materials[size_t(entry.material)];
            if ((entry.flags & CommandBufferDrawEntry::kInstanced) != 0 && !material.GetEnableInstancingVariants())
            {
                char text[512];
                std::snprintf(text,
                              sizeof(text),
                              "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't enable instancing.",
                              material.GetName());
                LogMessageOnce(text, kWarningMode, material.GetInstanceID());
                ResetNode(node);
                continue;
            }
            FillMeshNode(node, *mesh, allocator);
            state.drawNodes[i] = nodeIndex;
            continue;
        }
        ResetNode(node);
    }
}

void LogOnce(const char* text)
{
    LogMessageOnce(text, kWarningMode, 0);
}
}

RenderingCommandBufferState::RenderingCommandBufferState()
    : ownTempRTs(kMemDynamicArray)
    , renderTextures(kMemTempAlloc)
    , textures(kMemTempAlloc)
    , materials(kMemTempAlloc)
    , shaders(kMemTempAlloc)
    , sharedMaterials(kMemTempAlloc)
    , drawNodes(kMemTempAlloc)
{
}

// The buffer is kept by pointer, so it must outlive the state. The caller owns the result and
// hands it to DestroyCommandBufferState.
RenderingCommandBufferState* PrepareCommandBufferState(const RenderingCommandBuffer& buffer, RenderNodeQueue& queue,
                                                       CommandBufferTempRTList* outsideTempRTs, RenderTexture* cameraTargetOverride)
{
    RenderingCommandBufferState* state = VZ_NEW(RenderingCommandBufferState, kMemTempAlloc)();
    state->buffer = &buffer;
    ResolveList(buffer.GetRenderTextures(), state->renderTextures);
    ResolveList(buffer.GetTextures(), state->textures);
    ResolveList(buffer.GetMaterials(), state->materials);
    // Both lists run parallel to materials, and an unresolved material keeps null at its index.
    state->shaders.resize_initialized(state->materials.size(), nullptr);
    state->sharedMaterials.resize_initialized(state->materials.size(), nullptr);
    for (size_t i = 0; i < state->materials.size(); ++i)
        if (Material* material = state->materials[i])
        {
            state->sharedMaterials[i] = material->AcquireSharedMaterialData();
            state->shaders[i] = material->GetShader();
        }
    state->tempRTs = outsideTempRTs != nullptr ? outsideTempRTs : &state->ownTempRTs;
    FillBuiltinTextures(state->builtinTextures);
    // Must follow FillBuiltinTextures, which would otherwise write the camera's own target over
    // it. It applies even without a current camera.
    if (cameraTargetOverride != nullptr)
        state->builtinTextures[kCommandTargetCameraTarget] = cameraTargetOverride;
    AddDrawNodes(*state, queue);
    // Set last: until then FindTempRTPair and GetAndCheckRT report an error and resolve nothing.
    state->setUp = true;
    return state;
}

void DestroyCommandBufferState(RenderingCommandBufferState* state)
{
    if (state == nullptr)
        return;
    // Covers temporaries the commands got but did not release. When an outside list was in use,
    // ownTempRTs is empty and the textures in the outside list stay with its owner.
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        for (const CommandBufferTempRT& pair : state->ownTempRTs)
            if (pair.texture != nullptr)
                manager->GetTextures().ReleaseTempBuffer(pair.texture);
    state->ownTempRTs.clear();
    state->tempRTs = nullptr;
    for (SharedMaterialData* data : state->sharedMaterials)
        if (data != nullptr)
            data->Release();
    VZ_DELETE(state, kMemTempAlloc);
}

// A linear search, so of two pairs with the same name the one nearer the front wins. The pointer
// goes into the list's own storage, so don't hold it across an added or removed pair.
CommandBufferTempRT* FindTempRTPair(RenderingCommandBufferState& state, int32_t nameID)
{
    if (!state.setUp)
    {
        FastPropertyName name;
        name.index = nameID;
        VZ_REPORT(kModeError,
                  "CommandBufferState %s FindTempRTPair %s called while command buffer is not setup for execution",
                  state.buffer->GetName().c_str(),
                  name.GetName());
        return nullptr;
    }
    for (CommandBufferTempRT& pair : *state.tempRTs)
        if (pair.nameID == nameID)
            return &pair;
    return nullptr;
}

// Tries the active target, the built-in table, the case of no name, and last the temporaries. A
// null depth texture logs and gives false, while a type outside the built-in range goes on to the
// name.
bool GetAndCheckRT(RenderingCommandBufferState& state, int32_t builtinType, int32_t nameID, const char* label, RenderTexture*& object)
{
    char text[512];
    if (!state.setUp)
    {
        VZ_REPORT(kModeError,
                  "CommandBufferState %s GetAndCheckRT called while command buffer is not setup for execution",
                  state.buffer->GetName().c_str());
        return false;
    }
    // Asked for live, because commands may have changed the active target since the table was
    // filled.
    if (builtinType == kCommandTargetCurrentActive)
    {
        object = RenderTexture::GetActive(0);
        return true;
    }
    if (builtinType >= kCommandTargetCameraTarget && builtinType < kCommandTargetBuiltinCount)
    {
        object = state.builtinTextures[builtinType];
        // A null camera target is the back buffer.
        if (builtinType == kCommandTargetCameraTarget || object != nullptr)
            return true;
        std::snprintf(text,
                      sizeof(text),
                      "CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                      builtinType,
                      state.buffer->GetName().c_str(),
                      label);
        LogOnce(text);
        return false;
    }
    // Neither a built-in type nor a name: object stays as the caller filled it and counts as
    // resolved.
    if (nameID == -1)
        return true;
    if (CommandBufferTempRT* pair = FindTempRTPair(state, nameID); pair != nullptr && pair->texture != nullptr)
    {
        object = pair->texture;
        return true;
    }
    object = nullptr;
    FastPropertyName name;
    name.index = nameID;
    std::snprintf(text,
                  sizeof(text),
                  "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                  name.GetName(),
                  state.buffer->GetName().c_str(),
                  label);
    LogOnce(text);
    return false;
}

// A null result can mean the back buffer, an empty reference or a failed lookup; only
// GetAndCheckRT's return value tells failure apart.
RenderTexture* ResolveRenderTargetOrTexture(RenderingCommandBufferState& state, const CommandInstanceTargetRecord& target, const char* label)
{
    if (target.renderTexture != kInstanceIDNone)
        return PPtr<RenderTexture>(target.renderTexture).Get();
    RenderTexture* texture = nullptr;
    return GetAndCheckRT(state, target.builtinType, target.nameID, label, texture) ? texture : nullptr;
}

void GetTemporaryRTCommand(RenderingCommandBufferState& state, const rendercommand::GetTemporaryRT& record, ShaderPassContext& passContext)
{
    RenderTextureDesc desc = record.desc;
    if (record.useDeviceStereo != 0)
    {
        // With the flag set, a VR device that should render stereo gives 3; otherwise a nonzero
        // stereo mode of the graphics device gives 2 and zero gives 0. Without the flag the
        // recorded vrUsage stands.
        const IVRDevice* device = GetIVRDevice();
        if (device != nullptr && device->GetShouldRenderStereo())
            desc.vrUsage = 3;
        else
            desc.vrUsage = GetGfxDevice()->GetState().stereoMode != 0 ? 2 : 0;
    }
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    RenderTexture* texture = manager != nullptr ? manager->GetTextures().GetTempBuffer(desc) : nullptr;
    texture = RenderTexture::EnsureCreated(texture);
    // On failure no pair is added and the property is not set, so later lookups go on as if the
    // command had not run.
    if (texture == nullptr)
        return;
    texture->SetFilterMode(record.filterMode);
    // Pushed without looking for an earlier pair of that name, so getting a name twice lists both
    // textures, and one release command removes just one of them.
    state.tempRTs->push_back({record.nameID, texture});
    SetSheetTexture(passContext.properties, TexturePropertyNames(record.nameID), texture);
}

void ReleaseTemporaryRTCommand(RenderingCommandBufferState& state, int32_t nameID)
{
    // Releasing a name that is not listed does nothing. The last pair moves into the gap, so order
    // is not kept: releasing A from {A, B, C} leaves {C, B}.
    CommandBufferTempRT* pair = FindTempRTPair(state, nameID);
    if (pair == nullptr)
        return;
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        manager->GetTextures().ReleaseTempBuffer(pair->texture);
    *pair = state.tempRTs->back();
    state.tempRTs->pop_back();
}
