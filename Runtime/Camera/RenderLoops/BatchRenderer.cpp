/*
 * Collects render nodes that share a shader pass and hands them to their renderer callbacks as one
 * batch or one by one. ApplyShader fixes the pass result, the pass flags and the instancing
 * layout; Add then appends nodes to m_Entries, and Flush draws and empties that list through
 * DrawPending. The list is flat: under an instancing layout a node's entry is followed by the
 * built-in vectors it carries, so writer and reader must agree on the stride. BreakCause judges a
 * node against state left by ApplyShader and Add, so it has to be asked before that node is added.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include <algorithm>
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/PassApplication.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr uint32_t kInitialEntries = 128;
// Built-in vector indices the instanced entries copy.
constexpr int32_t kVectorProbesOcclusion = 47;
constexpr int32_t kVectorLightmapST = 66;
constexpr int32_t kVectorDynamicLightmapST = 67;
// First of seven consecutive vectors, 68 to 74, that are copied as one run.
constexpr int32_t kVectorSHAr = 68;

// kStateNodeInstancingShift is a shift count, not a mask: the two-bit field it places fills bits 4
// and 5 (16 and 32), which is why the next mask is 64.
enum StateBits : uint8_t
{
    kStateInstancing = 1,
    kStateProceduralInstancing = 2,
    kStatePassThrough = 4,
    kStatePerInstanceSH = 8,
    kStateNodeInstancingShift = 4,
    kStatePropertiesCovered = 64,
};

// Must match what CopyPerInstanceBuiltins pushes, since DrawPending steps over the entries by this
// count plus one. A mask with SH and probe occlusion gives 7 + 1 = 8 vectors. The LOD fade bit
// adds none.
uint32_t PerInstanceVectorCount(uint32_t mask)
{
    return ((mask & kInstancedMaskSH) != 0 ? 7u : 0u) + ((mask & kInstancedMaskProbesOcclusion) != 0 ? 1u : 0u) +
           ((mask & kInstancedMaskLightmapST) != 0 ? 2u : 0u);
}
}

bool IsMaterialInstanced(const SharedMaterialData& material)
{
    return (material.flags & SharedMaterialData::kInstancingVariants) != 0;
}

void SetInstancingKeyword(ShaderPassContext& context, int32_t mode)
{
    // Both are cleared first because the context outlives the pass and may still hold the keyword
    // of the previous one; at most one is on afterwards.
    context.keywords.Disable(kKeywordInstancingOn);
    context.keywords.Disable(kKeywordProceduralInstancingOn);
    if (mode == 1)
        context.keywords.Enable(kKeywordInstancingOn);
    else if (mode == 2)
        context.keywords.Enable(kKeywordProceduralInstancingOn);
}

// Bit 0 of customPropsInfo selects the source: clear means one pair of words for the whole node,
// set means customProps is an array with one element per material. GetNodeCustomProperties must
// follow the same selection, or the words would describe another sheet.
void GetNodeCustomPropertyWords(const RenderNode& node, uint32_t subMesh, uint32_t& first, uint32_t& second)
{
    first = node.customPropsInfo;
    second = node.customPropsHash;
    if ((node.customPropsInfo & 1) == 0)
        return;
    // Sub-mesh 5 of a node whose first sub-mesh is 3 reads element 2. The signed casts let a
    // sub-mesh below the first come out negative and be rejected by the range check.
    const int32_t entry = int32_t(subMesh) - int32_t(node.staticBatchFirstSubMesh);
    if (entry < 0 || entry >= node.materialCount)
    {
        // Out of range counts as having no custom properties: both words are 0, just as
        // GetNodeCustomProperties returns null.
        first = second = 0;
        return;
    }
    const RenderNodeCustomProps& props = static_cast<const RenderNodeCustomProps*>(node.customProps)[entry];
    first = props.hashInfo;
    second = props.hash;
}

const ShaderPropertySheet* GetNodeCustomProperties(const RenderNode& node, uint32_t subMesh)
{
    if ((node.customPropsInfo & 1) == 0)
        return static_cast<const ShaderPropertySheet*>(node.customProps);
    const int32_t entry = int32_t(subMesh) - int32_t(node.staticBatchFirstSubMesh);
    if (entry < 0 || entry >= node.materialCount)
        return nullptr;
    return static_cast<const RenderNodeCustomProps*>(node.customProps)[entry].sheet;
}

// Instancing needs the caller's wish, no kNoInstancing flag and device support together. The queue
// is held by reference and must outlive this object, and a graphics device must exist because its
// pointer is dereferenced here.
BatchRenderer::BatchRenderer(void* userData, const RenderNodeQueue& queue, bool dynamicBatching, bool instancing, uint32_t flags)
    : m_Device(*GetGfxDevice())
    , m_Sheet(kMemTempJobAlloc)
    , m_Entries(kMemTempJobAlloc)
    , m_DynamicBatching(dynamicBatching)
    , m_Instancing(instancing && (flags & kNoInstancing) == 0 && IsInstancingSupported())
    , m_NoBatching((flags & kNoBatching) != 0)
    , m_Queue(queue)
    , m_UserData(userData)
{
    if (m_Entries.capacity() < kInitialEntries)
        m_Entries.reserve(kInitialEntries);
}

// Pending entries are not drawn here, so the owner has to flush first.
BatchRenderer::~BatchRenderer()
{
    m_Sheet.Clear(false);
}

uint32_t BatchRenderer::GetInstancingMask() const
{
    return m_Layout.IsInstanced() ? m_Layout.GetBuiltinMask() : 0u;
}

int32_t BatchRenderer::ApplyPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, ShaderPass& pass, int32_t passIndex,
                                 const ShaderStateOverride* stateBlock, ShaderSubProgram** programs)
{
    (void)passIndex;
    // The material's keywords hold for this call only; restoring keeps them out of the next
    // material's pass. The instancing keyword is set before this copy is taken, so it survives the
    // restore.
    const ShaderKeywordSet saved = context.keywords;
    context.keywords |= material.keywords;
    const int32_t result = pass.ApplyPass(material.stateHash, material.properties, context, shader, nullptr, programs, stateBlock);
    context.keywords = saved;
    return result;
}

// The order matters: the keyword must be set before the pass is applied so that it takes part in
// the choice of programs, the layout is built from the programs ApplyPass fills in, and the SH bit
// reads the mask of that layout.
int32_t BatchRenderer::ApplyShader(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, ShaderPass& pass,
                                   int32_t passIndex, uint32_t nodeFlags, bool multiPass, bool perInstanceProbes,
                                   const ShaderStateOverride* stateBlock)
{
    // Whatever is pending belongs to the previous pass.
    Flush();
    m_StateBits = 0;
    if (m_Instancing && IsMaterialInstanced(material) && pass.m_HasInstancingVariant)
        m_StateBits |= kStateInstancing;
    if (m_Instancing && pass.m_HasProceduralInstancingVariant)
        m_StateBits |= kStateProceduralInstancing;
    // Keeps bits 1 and 2 of the node flags for BreakCause. Node flags 3 give (3 >> 1) & 3 = 1,
    // stored as 16.
    m_StateBits |= uint8_t(((nodeFlags >> 1) & 3u) << kStateNodeInstancingShift);
    int32_t mode = 0;
    // Plain instancing wins when a node allows both modes. Only mode 1 leads to an instancing
    // layout below; mode 2 just sets its keyword.
    if ((nodeFlags & 2u) != 0 && (m_StateBits & kStateInstancing) != 0)
        mode = 1;
    else if ((nodeFlags & 4u) != 0 && (m_StateBits & kStateProceduralInstancing) != 0)
        mode = 2;
    SetInstancingKeyword(context, mode);

    ShaderSubProgram* programs[ShaderPass::kStageSlots] = {};
    m_PassResult = ApplyPass(context, material, shader, pass, passIndex, stateBlock, programs);
    const ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    // Clamped to 0..2 because m_PassFlags has two bits for it.
    const uint8_t disableBatching = uint8_t(impl != nullptr ? std::clamp(impl->batching, 0, 2) : 0);
    // The test against -1 is needed because -1 has bit 0 set and would read as a pass that allows
    // batching. Result 9 with a single pass and disableBatching 2 gives 1 | 0 | 8 = 9.
    m_PassFlags = uint8_t((m_PassResult != -1 && (m_PassResult & 1) != 0 ? 1u : 0u) | (multiPass ? 2u : 0u) | (disableBatching << 2));
    SetupInstancing(m_PassResult != -1 && mode == 1, programs);
    UpdatePerInstanceSH(perInstanceProbes);
    return m_PassResult;
}

void BatchRenderer::SetupInstancing(bool used, ShaderSubProgram* const* programs)
{
    if (!used)
    {
        m_Layout.Clear();
        std::fill(std::begin(m_Programs), std::end(m_Programs), nullptr);
        return;
    }
    // Same programs as last time mean the layout still fits, so the rebuild is skipped. m_Programs
    // has six slots: the comparison reads six pointers and the loop below writes kStageSlots of
    // them, so the two sizes must stay equal.
    if (std::equal(std::begin(m_Programs), std::end(m_Programs), programs) && m_Layout.IsInstanced())
        return;
    const GpuProgramParameters* stages[ShaderPass::kStageSlots] = {};
    for (int32_t i = 0; i < ShaderPass::kStageSlots; ++i)
    {
        m_Programs[i] = programs[i];
        stages[i] = programs[i] != nullptr ? &programs[i]->GetParameters() : nullptr;
    }
    m_Layout.Clear();
    m_Layout.Initialize(stages);
}

void BatchRenderer::ApplySheetToDevice()
{
    // The hash has to be computed before the hand-over, and the sheet is emptied only after it, so
    // the next object starts without these values.
    m_Sheet.ComputeHash();
    m_Device.SetShaderPropertiesCopied(m_Sheet);
    m_Sheet.Clear(true);
    m_SheetChanged = false;
}

bool BatchRenderer::CoversNodeProperties(const RenderNode& node, uint32_t subMesh) const
{
    const ShaderPropertySheet* sheet = GetNodeCustomProperties(node, subMesh);
    // A node without a sheet has nothing to carry and counts as covered.
    return sheet == nullptr || m_Layout.CanInstancePropertyBlock(*sheet);
}

// Takes the built-in values as they stand at this moment, so per-object values must be set before
// the node is added. The order is SH, probe occlusion, lightmap, dynamic lightmap; a change here
// needs the same change in PerInstanceVectorCount.
void BatchRenderer::CopyPerInstanceBuiltins()
{
    const uint32_t mask = GetInstancingMask();
    auto push = [this](int32_t index) {
        InstancedBatchEntry entry;
        const Vector4f& value = GetBuiltinVector(index);
        entry.values[0] = value.x;
        entry.values[1] = value.y;
        entry.values[2] = value.z;
        entry.values[3] = value.w;
        m_Entries.push_back(entry);
    };
    if ((mask & kInstancedMaskSH) != 0)
        for (int32_t i = 0; i < 7; ++i)
            push(kVectorSHAr + i);
    if ((mask & kInstancedMaskProbesOcclusion) != 0)
        push(kVectorProbesOcclusion);
    if ((mask & kInstancedMaskLightmapST) != 0)
    {
        push(kVectorLightmapST);
        push(kVectorDynamicLightmapST);
    }
}

// With SH and lightmap vectors in the mask one node takes 1 + 7 + 2 = 10 entries; without a layout
// it takes one.
void BatchRenderer::PushEntry(uint32_t nodeIndex, uint32_t subMesh)
{
    InstancedBatchEntry entry;
    entry.words[0] = nodeIndex;
    entry.words[1] = subMesh;
    entry.words[2] = entry.words[3] = 0;
    m_Entries.push_back(entry);
    if (m_Layout.IsInstanced())
        CopyPerInstanceBuiltins();
}

void BatchRenderer::UpdatePerInstanceSH(bool perInstanceProbes)
{
    const uint32_t mask = GetInstancingMask();
    // Cleared first because ApplyShaderAndDraw calls this without resetting m_StateBits.
    m_StateBits = uint8_t(m_StateBits & ~kStatePerInstanceSH);
    if (perInstanceProbes && (mask & kInstancedMaskSH) != 0 && (mask & kInstancedMaskProbesOcclusion) == 0)
        m_StateBits |= kStatePerInstanceSH;
}

// Only the first node of a batch sets the property state. Later nodes are not compared by their
// property words here, so the caller asks BreakCause and flushes when it returns nonzero.
void BatchRenderer::Add(uint32_t nodeIndex, uint32_t subMesh)
{
    // m_PassResult starts at -1, so adding before any pass was applied also ends here. Sheet
    // values meant for the dropped object go too, or they would reach the next one.
    if (m_PassResult == -1)
    {
        m_Entries.clear();
        m_Sheet.Clear(true);
        m_SheetChanged = false;
        return;
    }
    if (m_SheetChanged)
        ApplySheetToDevice();
    const RenderNode& node = m_Queue.GetNode(int32_t(nodeIndex));
    // DrawPending takes the batch callback from the first node alone, so a batch may not mix
    // callbacks, flags or batch keys.
    if (node.executeCallback != m_SingleDraw || node.batchedExecuteCallback != m_BatchDraw || node.batchingFlags != m_NodeFlags ||
        node.batchingKey != m_NodeBatchKey)
    {
        Flush();
        m_SingleDraw = node.executeCallback;
        m_BatchDraw = node.batchedExecuteCallback;
        m_NodeFlags = node.batchingFlags;
        m_NodeBatchKey = node.batchingKey;
    }
    const uint32_t disableBatching = uint32_t(m_PassFlags >> 2) & 3u;
    const bool lodFading = node.lodFadeFlags == 2 || node.lodFadeFlags == 3;
    // With an instancing layout only m_NoBatching isolates a node. Otherwise both the pass and the
    // node must have bit 0 set, and disableBatching must be 0, or 2 while the node is not LOD
    // fading; 1 always isolates.
    const bool alone = m_NoBatching || (!m_Layout.IsInstanced() && ((m_PassFlags & 1u) == 0 || (node.batchingFlags & 1u) == 0 ||
                                                                    (disableBatching != 0 && (disableBatching != 2 || lodFading))));
    // Draws earlier nodes first so this one cannot join them; the flush at the end keeps later
    // nodes from joining it.
    if (alone)
        Flush();
    if (m_Entries.empty())
    {
        uint32_t first, second;
        GetNodeCustomPropertyWords(node, subMesh, first, second);
        // The low bit is a flag and is shifted out: a first word of 0x20 is kept as 0x10, the form
        // BreakCause compares.
        m_SheetHash = first >> 1;
        m_SecondPropertyWord = second;
        if (m_Layout.IsInstanced())
        {
            const bool covered = CoversNodeProperties(node, subMesh);
            m_StateBits = uint8_t((m_StateBits & ~kStatePropertiesCovered) | (covered ? kStatePropertiesCovered : 0));
            // Properties the layout cannot carry are set on the device once, from the first node,
            // and so hold for the whole batch.
            if (!covered)
                ApplyRenderNodeCustomProps(m_Device, node, int32_t(subMesh));
        }
    }
    PushEntry(nodeIndex, subMesh);
    if (alone)
        Flush();
}

// Not a pure query: it may update m_SecondPropertyWord and the covered bit, so call it once per
// candidate, in draw order, and flush on a nonzero result. m_SheetHash stays that of the batch's
// first node.
int32_t BatchRenderer::BreakCause(const RenderNode& node, uint32_t subMesh)
{
    if ((m_StateBits & (kStateInstancing | kStateProceduralInstancing)) != 0 &&
        ((node.batchingFlags >> 1) & 3u) != ((uint32_t(m_StateBits) >> kStateNodeInstancingShift) & 3u))
        return kBatchBreakInstancingFlags;
    if (node.batchingKey != m_NodeBatchKey)
        return kBatchBreakBatchKey;
    uint32_t first, second;
    GetNodeCustomPropertyWords(node, subMesh, first, second);
    if ((first >> 1) == m_SheetHash)
        return kBatchBreakNone;
    if (!m_Layout.IsInstanced())
        return kBatchBreakPropertySheet;
    // Read before the bit can change below: a batch that began uncovered has one node's properties
    // on the device, so a node with different ones must break it even if the layout covers that
    // node.
    const bool coveredBefore = (m_StateBits & kStatePropertiesCovered) != 0;
    if (second != m_SecondPropertyWord)
    {
        m_SecondPropertyWord = second;
        if (second != 0)
        {
            const bool covered = CoversNodeProperties(node, subMesh);
            m_StateBits = uint8_t((m_StateBits & ~kStatePropertiesCovered) | (covered ? kStatePropertiesCovered : 0));
            return coveredBefore && covered ? kBatchBreakNone : kBatchBreakInstancedProperties;
        }
        // A zero second word marks the state covered for later nodes, while the answer for this
        // node still depends on the earlier state.
        m_StateBits |= kStatePropertiesCovered;
    }
    // With an unchanged second word the earlier coverage verdict is reused without looking at the
    // sheet.
    return coveredBefore ? kBatchBreakNone : kBatchBreakInstancedProperties;
}

void BatchRenderer::Flush(int32_t)
{
    if (!m_Entries.empty())
        DrawPending();
}

// Needs at least one entry, as it reads the first without a check.
void BatchRenderer::DrawPending()
{
    const RenderNode* nodes = m_Queue.GetNodes();
    const bool instanced = m_Layout.IsInstanced();
    // A single node under an instancing layout still takes the batch path, because its data is
    // read through that layout.
    if (m_Entries.size() == 1 && !instanced)
    {
        const uint32_t index = m_Entries[0].words[0];
        const RenderNode& node = nodes[index];
        m_Device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        RenderNodeExecuteCallback draw = m_NoBatching && node.executeCallback2 != nullptr ? node.executeCallback2 : node.executeCallback;
        if (draw != nullptr)
            draw(nodes, index, uint32_t(m_PassResult), int32_t(m_Entries[0].words[1]));
        m_Entries.clear();
        return;
    }
    const RenderNode& first = nodes[m_Entries[0].words[0]];
    if (first.batchedExecuteCallback != nullptr)
    {
        RenderNodeBatch batch;
        batch.dynamicBatching = m_DynamicBatching && (m_PassFlags & 2u) == 0;
        batch.singlePass = (m_PassFlags & 2u) == 0;
        batch.perBatchValue = m_PerBatchValue;
        batch.passThrough = (m_StateBits & kStatePassThrough) != 0;
        batch.perInstanceSH = (m_StateBits & kStatePerInstanceSH) != 0;
        batch.instancing = instanced ? &m_Layout : nullptr;
        batch.entries = m_Entries.data();
        // Counts entries, not nodes: three nodes with seven SH vectors each give 3 * 8 = 24.
        batch.count = int32_t(m_Entries.size());
        first.batchedExecuteCallback(nodes, batch, uint32_t(m_PassResult));
    }
    else
    {
        // A kind without a batch callback draws its nodes one by one.
        const uint32_t stride = 1u + (instanced ? PerInstanceVectorCount(GetInstancingMask()) : 0u);
        // With a stride of 8 the node entries sit at 0, 8, 16 and so on; the entries between them
        // hold vectors and must not be read as node indices.
        for (size_t i = 0; i < m_Entries.size(); i += stride)
        {
            const uint32_t index = m_Entries[i].words[0];
            const RenderNode& node = nodes[index];
            m_Device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            if (node.executeCallback != nullptr)
                node.executeCallback(nodes, index, uint32_t(m_PassResult), int32_t(m_Entries[i].words[1]));
        }
    }
    m_Entries.clear();
}

void BatchRenderer::ApplyShaderAndDraw(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, ShaderPass& pass,
                                       int32_t passIndex, uint32_t nodeIndex, uint32_t subMesh, const ShaderStateOverride* stateBlock,
                                       bool perInstanceProbes)
{
    // Pending nodes belong to the pass applied before, so they must be drawn before m_PassResult
    // and the layout are replaced. Further Adds then use this pass until ApplyShader runs again.
    Flush();
    const RenderNode& node = m_Queue.GetNode(int32_t(nodeIndex));
    int32_t mode = 0;
    // On this path bit 3 of the node flags must be set before either instancing mode is
    // considered.
    if ((node.batchingFlags & 8u) != 0 && m_Instancing)
    {
        if (IsMaterialInstanced(material) && pass.m_HasInstancingVariant && (node.batchingFlags & 2u) != 0)
            mode = 1;
        else if ((node.batchingFlags & 4u) != 0 && pass.m_HasProceduralInstancingVariant)
            mode = 2;
    }
    SetInstancingKeyword(context, mode);
    ShaderSubProgram* programs[ShaderPass::kStageSlots] = {};
    m_PassResult = ApplyPass(context, material, shader, pass, passIndex, stateBlock, programs);
    if (m_PassResult == -1)
    {
        SetupInstancing(false, programs);
        m_Entries.clear();
        m_Sheet.Clear(true);
        m_SheetChanged = false;
        return;
    }
    SetupInstancing(mode == 1, programs);
    UpdatePerInstanceSH(perInstanceProbes);
    if (m_SheetChanged)
        ApplySheetToDevice();
    // Recorded so that the next Add compares its node with this one.
    m_SingleDraw = node.executeCallback;
    m_BatchDraw = node.batchedExecuteCallback;
    m_NodeFlags = node.batchingFlags;
    m_NodeBatchKey = node.batchingKey;
    PushEntry(nodeIndex, subMesh);
    DrawPending();
}
