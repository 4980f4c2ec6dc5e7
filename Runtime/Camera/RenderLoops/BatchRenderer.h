#pragma once
// The draw step every built-in loop draws through. A loop applies a shader pass once, then adds
// the objects that share it; consecutive compatible objects collect as one batch, which goes to
// the batch callback of their renderer kind (dynamically batched or instanced), while a lone
// object (or one that cannot batch) goes to its single-draw callback under its own matrix. The
// per-object setters flush the batch before changing a value it depends on and write per-draw
// values into the batcher's sheet, which reaches the device before the next draw. One batcher per
// loop job; it writes only its own sheet and its thread's device.
#include <cstdint>
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class RenderNodeQueue;
class Shader;
class ShaderPass;
class ShaderPassContext;
class SharedMaterialData;
struct ShaderStateOverride;

// Flush causes (not otherwise used).
enum BatchBreakCause : int32_t
{
    kBatchBreakNone = 0,
    kBatchBreakPerObjectState = 1,
    kBatchBreakLightmap = 14,
    kBatchBreakProbeOcclusion = 16,
    kBatchBreakReflectionProbes = 17,
    kBatchBreakInstancingFlags = 1,
    kBatchBreakPropertySheet = 12,
    kBatchBreakInstancedProperties = 13,
    kBatchBreakBatchKey = 29,
};

// The instancing mask bits of the built-ins that travel per instance.
enum BatchInstancingMask : uint32_t
{
    kInstancedMaskLODFade = 1u << 1,
    kInstancedMaskSH = 0x7Fu << 4,
    kInstancedMaskProbesOcclusion = 1u << 11,
    kInstancedMaskLightmapST = 3u << 12,
};

class BatchRenderer
{
public:
    // flags bit 0 refuses instancing; bit 1 draws every object alone.
    enum Flags : uint32_t
    {
        kNoInstancing = 1,
        kNoBatching = 2,
    };

    BatchRenderer(void* userData, const RenderNodeQueue& queue, bool dynamicBatching, bool instancing, uint32_t flags);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Applies the material's pass (its keywords joined to the context's for the call) and prepares
    // instancing for it; the pass result, -1 on failure.
    int32_t ApplyShader(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, ShaderPass& pass, int32_t passIndex,
                        uint32_t nodeFlags, bool multiPass, bool perInstanceProbes, const ShaderStateOverride* stateBlock);
    void Add(uint32_t nodeIndex, uint32_t subMesh);
    // Draws what is pending.
    void Flush(int32_t cause);
    void Flush() { Flush(kBatchBreakNone); }
    // A pass drawn per object (additional lights, motion vectors, depth): applied and drawn at once.
    void ApplyShaderAndDraw(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, ShaderPass& pass, int32_t passIndex,
                            uint32_t nodeIndex, uint32_t subMesh, const ShaderStateOverride* stateBlock, bool perInstanceProbes);
    // 0 when the node may join the pending batch, else why not.
    int32_t BreakCause(const RenderNode& node, uint32_t subMesh);

    bool HasPending() const { return !m_Entries.empty(); }
    // Which built-ins travel per instance; 0 without an instancing layout.
    uint32_t GetInstancingMask() const;
    bool HasInstancingLayout() const { return m_Layout.IsInstanced(); }
    DynamicPropertySheet& GetSheet() { return m_Sheet; }
    // The sheet holds values to hand to the device before the next draw.
    void MarkSheetChanged() { m_SheetChanged = true; }
    const RenderNodeQueue& GetQueue() const { return m_Queue; }
    // A value handed to every batch callback (null from the forward loop).
    void SetPerBatchValue(const void* value) { m_PerBatchValue = value; }

private:
    void DrawPending();
    void ApplySheetToDevice();
    void SetupInstancing(bool used, ShaderSubProgram* const* programs);
    int32_t ApplyPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, ShaderPass& pass, int32_t passIndex,
                      const ShaderStateOverride* stateBlock, ShaderSubProgram** programs);
    void CopyPerInstanceBuiltins();
    // The node's entry, followed by the built-ins it carries per instance.
    void PushEntry(uint32_t nodeIndex, uint32_t subMesh);
    void UpdatePerInstanceSH(bool perInstanceProbes);
    bool CoversNodeProperties(const RenderNode& node, uint32_t subMesh) const;

    GfxDevice& m_Device;
    DynamicPropertySheet m_Sheet;
    bool m_SheetChanged = false;
    dynamic_array<InstancedBatchEntry> m_Entries;
    bool m_DynamicBatching;
    bool m_Instancing;
    bool m_NoBatching;
    const void* m_PerBatchValue = nullptr;
    const RenderNodeQueue& m_Queue;
    [[maybe_unused]] void* m_UserData;
    // The renderer kind of the pending batch.
    RenderNodeExecuteCallback m_SingleDraw = nullptr;
    RenderNodeBatchedExecuteCallback m_BatchDraw = nullptr;
    uint32_t m_NodeFlags = 0;
    uint32_t m_NodeBatchKey = 0;
    int32_t m_PassResult = -1;
    // Bit 0 the pass allows batching, bit 1 multi-pass, bits 2-3 the shader's DisableBatching.
    uint8_t m_PassFlags = 0;
    uint32_t m_SheetHash = 0;
    ShaderSubProgram* m_Programs[6] = {};
    InstancingProps m_Layout;
    // Bit 0 instancing usable, bit 1 procedural instancing usable, bit 2 handed to the batch
    // callback, bit 3 SH per instance without probe occlusion per instance, bits 4-5 the node's
    // instancing flags, bit 6 the first node's properties are covered by the layout.
    uint8_t m_StateBits = 0;
    uint32_t m_SecondPropertyWord = 0;
};

// Whether the material draws with instancing variants.
bool IsMaterialInstanced(const SharedMaterialData& material);
// Mode 1 sets INSTANCING_ON, mode 2 PROCEDURAL_INSTANCING_ON, 0 clears both.
void SetInstancingKeyword(ShaderPassContext& context, int32_t mode);
// A node's custom-property words for a sub-mesh: the first (shifted up by one) and the second.
void GetNodeCustomPropertyWords(const RenderNode& node, uint32_t subMesh, uint32_t& first, uint32_t& second);
// The node's custom sheet for a sub-mesh, or null.
const ShaderPropertySheet* GetNodeCustomProperties(const RenderNode& node, uint32_t subMesh);
