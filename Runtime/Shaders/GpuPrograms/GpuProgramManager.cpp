/*
 * Draws a triangle without area once with each requested shader variant, and applies passes with a
 * material's values. WarmUp opens a frame if none is running, saves the device's matrices, then
 * finds the passes whose light mode matches each variant and hands them to a WarmupDrawer. The
 * drawer needs its geometry built first; without it a pass is still applied but not drawn. The two
 * material helpers at the end forward to the pass, the second with the material's keywords added
 * around the call.
 */
#include "Runtime/Shaders/GpuPrograms/GpuProgramManager.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr uint32_t kWarmupChannels = 63;
// Must match the layout of the six channels: 12 bytes of position, 12 of normal, 16 of tangent, 4
// of colour and 2 times 8 of texture coordinates make 60.
constexpr uint32_t kWarmupStride = 60;
constexpr int32_t kInstancingOnKeyword = 25;
constexpr int32_t kLastPassType = 14;
// Two bits, and the test below asks for both: a device reporting just one of them takes the plain
// draw.
constexpr uint32_t kInstancedConstantBufferSupport = 6;

// Position, normal, tangent, colour and two texture coordinate sets.
StaticVertexFormat s_WarmupFormat(kWarmupChannels);

// Keeps one triangle for the whole warm-up. Build it once, then call WarmPass for each pass; the
// device must outlive the drawer.
class WarmupDrawer
{
public:
    explicit WarmupDrawer(GfxDevice& device)
        : m_Device(device)
    {
    }

    // The degenerate triangle, all bytes zero, in a chunk of the dynamic buffer; false on the null
    // device or without a chunk.
    bool BuildGeometry()
    {
        DynamicVBO* vbo = m_Device.GetRenderer() != kGfxRendererNull ? m_Device.GetDynamicVBO() : nullptr;
        DynamicVBOChunkHandle chunk;
        if (vbo == nullptr || !vbo->GetChunk(kWarmupStride, 3, 0, 0, kPrimitiveTriangles, chunk))
            return false;
        // The chunk may be written only between GetChunk and ReleaseChunk. Three vertices of 60
        // bytes make 180.
        std::memset(chunk.vertices, 0, size_t(kWarmupStride) * 3);
        vbo->ReleaseChunk(3, 0);
        m_Geometry = true;
        return true;
    }

    void WarmPass(Shader& shader, ShaderPass& pass, ShaderPassContext& context)
    {
        ShaderImpl* impl = shader.GetShaderImpl();
        ShaderSubProgram* programs[ShaderPass::kStageSlots] = {};
        // Uses the shader's default values and a state key of 0, since no material is involved. A
        // result of -1 means the pass could not be applied, so there is nothing to draw with.
        const int32_t channels = pass.ApplyPass(0, impl->defaultProperties, context, &shader, nullptr, programs, nullptr);
        if (channels == -1)
            return;
        if (context.keywords.IsEnabled(kInstancingOnKeyword) && pass.m_HasInstancingVariant &&
            (GetInstancingSupportFlags() & kInstancedConstantBufferSupport) == kInstancedConstantBufferSupport)
        {
            const GpuProgramParameters* parameters[ShaderPass::kStageSlots] = {};
            // A stage without a program gets a null entry, so the slots stay aligned with the
            // stages.
            for (int32_t stage = 0; stage < ShaderPass::kStageSlots; ++stage)
                parameters[stage] = programs[stage] != nullptr ? &programs[stage]->GetParameters() : nullptr;
            InstancingProps props;
            props.Initialize(parameters);
            if (props.CanDrawInstanced() && props.PrepareWarmup(m_Device))
            {
                const uint32_t n = props.GetMaxInstances();
                // Draws with 32, 64, 96 and so on instances and ends with the maximum itself. For
                // n = 100 the sizes are 32, 64, 96 and 100; for n = 64 they are 32 and 64; n = 0
                // draws nothing.
                for (uint32_t k = 32; k < n + 32; k += 32)
                {
                    m_Device.SetConstantBuffers(nullptr, nullptr, 0, int32_t(std::min(n, k)));
                    Draw(channels);
                }
                // Clears the instance count so that later draws are not treated as instanced.
                m_Device.SetConstantBuffers(nullptr, nullptr, 0, 0);
                return;
            }
        }
        Draw(channels);
    }

private:
    void Draw(int32_t channels)
    {
        if (!m_Geometry)
            return;
        MeshVertexFormat* format = s_WarmupFormat.GetFormat();
        DynamicVBODrawParams params;
        params.channelMask = uint32_t(channels);
        // The declaration is made for just the channels the applied pass reads, as returned by
        // ApplyPass.
        params.declaration = format != nullptr ? format->GetVertexDeclaration(m_Device, uint32_t(channels)) : nullptr;
        m_Device.GetDynamicVBO()->DrawChunk(params);
    }

    GfxDevice& m_Device;
    bool m_Geometry = false;
};
}

void ShaderVariantCollection::WarmUp(bool force)
{
    if (m_WarmedUp && !force)
        return;
    // Set before the early returns, so a call that finds no shaders or no device also counts as
    // the one warm-up.
    m_WarmedUp = true;
    GfxDevice* device = GetGfxDevice();
    if (m_Shaders.empty() || device == nullptr)
        return;
    // Remembers who opened the frame: a frame that was already running must be left open for its
    // owner.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            device->EndFrame();
            return;
        }
    }
    WarmupDrawer drawer(*device);
    drawer.BuildGeometry();
    const Matrix4x4f world = device->GetWorldMatrix(), view = device->GetViewMatrix(), projection = device->GetProjectionMatrix();
    LoadFullScreenOrthoMatrix(*device, -1.0f, 100.0f);

    ShaderPassContext context;
    // Works on a copy, so the keyword changes in the loop never reach the global context.
    if (HasGlobalPassContext())
        context.CopyFrom(GetGlobalPassContext());
    std::vector<ShaderPass*> passes;
    for (auto& entry : m_Shaders)
    {
        Shader* shader = entry.first;
        if (shader == nullptr || shader->GetShaderImpl() == nullptr)
            continue;
        ShaderImpl& impl = *shader->GetShaderImpl();
        for (const Variant& variant : entry.second)
        {
            if (variant.passType > kLastPassType)
                continue;
            passes.clear();
            for (SubShader* subShader : impl.subShaders)
                if (subShader->m_LOD <= GetGlobalMaximumLOD())
                    for (ShaderPass* pass : subShader->GetPasses())
                        if (pass->m_LightMode == variant.passType)
                            passes.push_back(pass);
            for (ShaderPass* pass : passes)
                if (pass != nullptr && pass->m_Kind == kShaderPassNormal)
                {
                    // Replaces the keywords copied from the global context, so the pass is chosen
                    // by the variant's own set. Set again for each pass, which starts every one
                    // from the same keywords.
                    context.keywords = variant.keywords;
                    drawer.WarmPass(*shader, *pass, context);
                }
        }
    }

    device->SetWorldMatrix(world);
    device->SetViewMatrix(view);
    device->SetProjectionMatrix(projection);
    if (beganFrame)
        device->EndFrame();
}

int32_t ApplyMaterialPass(const SharedMaterialData& material, ShaderPassContext& context, Shader* shader, ShaderPass& pass, ShaderSubProgram** output,
                          ShaderSubProgram** outputCopy)
{
    ShaderSubProgram* programs[ShaderPass::kStageSlots] = {};
    // The pass writes its six slots unconditionally from this side's view, so a local array stands
    // in when the caller does not want them.
    ShaderSubProgram** out = output != nullptr ? output : programs;
    const int32_t result = pass.ApplyPass(material.stateHash, material.properties, context, shader, nullptr, out, nullptr);
    if (outputCopy != nullptr)
        std::copy(out, out + ShaderPass::kStageSlots, outputCopy);
    return result;
}

int32_t ApplyMaterialPassWithKeywords(const SharedMaterialData& material, ShaderPassContext& context, Shader* shader, ShaderPass& pass,
                                      ShaderSubProgram** output, ShaderSubProgram** outputCopy)
{
    // Restored on every way out of the call.
    struct KeywordsRestorer
    {
        ShaderPassContext& context;
        ShaderKeywordSet saved;
        ~KeywordsRestorer() { context.keywords = saved; }
    } restorer{context, context.keywords};
    // The restorer has already copied the old set at this point; adding the keywords earlier would
    // save the wrong one.
    context.keywords |= material.keywords;
    return ApplyMaterialPass(material, context, shader, pass, output, outputCopy);
}
