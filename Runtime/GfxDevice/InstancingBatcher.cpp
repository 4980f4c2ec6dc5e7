/*
 * Packs per-instance values into constant buffers and draws many objects with few instanced calls.
 * When the graphics caps are known, the renderer's limits are worked out and stored in
 * process-wide atomics; InstancingProps then turns a pass's shader parameters into a property
 * layout, a list of buffer keys and a largest chunk size. For each chunk the draw functions
 * prepare the buffers, have the memory blocks filled, usually by a job, and give the blocks to the
 * device together with the fence of that work before drawing. Once the chunks are done,
 * RestoreConstantBuffers puts the declared buffers back.
 */
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
std::atomic<uint32_t> s_SupportFlags{0};
std::atomic<uint32_t> s_MaxConstantBufferSize{0};
// All bits set means no limit, so a std::min against this value changes nothing.
std::atomic<uint32_t> s_MaxInstancesPerDraw{0xFFFFFFFFu};

constexpr uint32_t kCountRounding = 32;
constexpr uint32_t kSizeRounding = 2048;
// Initialize reads this many entries from the array it is given. An entry may be null for a stage
// without a program.
constexpr int32_t kStageCount = 6;

void OnGraphicsCapsInitialized()
{
    GfxDevice* device = GetGfxDevice();
    InitializeInstancingSupport(GetGraphicsCaps(), device != nullptr ? device->GetRenderer() : kGfxRendererNull);
}

StaticInitCleanupRegistration s_InstancingSupportRegistration(
    [](void*) { GlobalCallbacks::Get().graphicsCapsInitialized.Register(&OnGraphicsCapsInitialized); },
    [](void*) { GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(&OnGraphicsCapsInitialized); }, 0);

uint32_t RoundUp(uint32_t value, uint32_t step)
{
    // Integer division drops the remainder after step - 1 is added: 100 with a step of 32 gives
    // 131 / 32 * 32 = 128, and 128 stays 128.
    return (value + step - 1) / step * step;
}

int32_t BaseInstanceName()
{
    static const int32_t name = FastPropertyName("vuzad_BaseInstanceID").index;
    return name;
}

const ShaderPropertySheet& EmptySheet()
{
    // Created on first use and never freed, so fill jobs can refer to it at any time.
    static const ShaderPropertySheet* sheet = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    return *sheet;
}

// A fill job's own copy of its inputs; the job frees it.
struct FillJobBase
{
    // Copied from the props, so the job doesn't depend on a layout that Clear or another
    // initialisation may change before it runs.
    dynamic_array<InstancedPropInfo> properties{kMemTempJobAlloc};
    uint32_t mergedGroupMask = 0;
    uint8_t* buffers[InstancingProps::ChunkBuffers::kMaxBuffers] = {};
    uint32_t first = 0;
    uint32_t count = 0;
    ShaderPropertySheet* material = nullptr;

    FillJobBase(const InstancingProps& props, void* const* blocks, int32_t blockCount, uint32_t start, uint32_t instances)
        : first(start)
        , count(instances)
        , material(props.m_PropertySource)
    {
        const InstancedLayoutView layout = props.GetLayout();
        properties.assign(layout.properties, layout.properties + layout.count);
        mergedGroupMask = layout.mergedGroupMask;
        for (int32_t i = 0; i < blockCount; ++i)
            buffers[i] = static_cast<uint8_t*>(blocks[i]);
        if (material != nullptr)
            material->AddRef();
    }
    ~FillJobBase()
    {
        if (material != nullptr)
            material->Release();
    }
    InstancedLayoutView Layout() const { return {properties.data(), properties.size(), mergedGroupMask}; }
    const ShaderPropertySheet& Material() const { return material != nullptr ? *material : EmptySheet(); }
};

struct NodeFillJob : FillJobBase
{
    InstancedNodeData data;

    using FillJobBase::FillJobBase;
    // Frees the job as its last step, so the code that scheduled it must not touch the pointer
    // afterwards. The delete goes through the derived type because FillJobBase has no virtual
    // destructor.
    static void Run(void* userData)
    {
        NodeFillJob* job = static_cast<NodeFillJob*>(userData);
        FillInstancesFromRenderNodes(job->Layout(), job->buffers, job->first, job->count, job->Material(), job->data);
        VZ_DELETE(job, kMemTempJobAlloc);
    }
};

struct BlockFillJob : FillJobBase
{
    InstancedDrawProperties data;

    using FillJobBase::FillJobBase;
    static void Run(void* userData)
    {
        BlockFillJob* job = static_cast<BlockFillJob*>(userData);
        FillInstancesFromPropertyArrays(job->Layout(), job->buffers, job->first, job->count, job->Material(), job->data);
        VZ_DELETE(job, kMemTempJobAlloc);
    }
};

void SetBaseInstance(GfxDevice& device, float value)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(BaseInstanceName(), 0, value);
    device.SetShaderPropertiesCopied(sheet);
}

void DrawGeometry(GfxDevice& device, const InstancedGeometry& geometry, uint32_t instances, uint32_t firstInstance)
{
    // Works on a copy of the range, so the same geometry can be drawn again with other instance
    // numbers.
    DrawBuffersRange range = geometry.range;
    range.instanceCount = instances;
    range.firstInstance = firstInstance;
    device.DrawBuffersStereoAware(
        geometry.indexBuffer, geometry.indexStride, geometry.vertexBuffers, geometry.strides, geometry.streamCount, &range, 1, geometry.declaration);
}
}

// ---- Support ---------------------------------------------------------------------------------------

void InitializeInstancingSupport(const GraphicsCaps& caps, int32_t renderer)
{
    uint32_t flags = 0;
    uint32_t maxSize = 0;
    uint32_t maxInstances = 0xFFFFFFFFu;
    if (caps.hasInstancing)
    {
        flags = kInstancingSupported;
        // Clamped to between 0 and 65536 before the cast, so a negative cap becomes 0 and switches
        // constant buffer instancing off below.
        maxSize = uint32_t(std::clamp(caps.maxConstantBufferSize, 0, 65536));
        // Direct3D 11, OpenGL ES 3, PS4, Xbox One, Metal, OpenGL Core, Direct3D 12, Vulkan, Switch, Xbox One D3D12.
        static const int32_t kConstantBufferRenderers[] = {2, 11, 13, 14, 16, 17, 18, 21, 22, 23};
        const bool constantBuffers =
            std::find(std::begin(kConstantBufferRenderers), std::end(kConstantBufferRenderers), renderer) != std::end(kConstantBufferRenderers);
        if (maxSize != 0 && constantBuffers)
        {
            flags |= kInstancingConstantBuffers;
            if (renderer == kGfxRendererMetal || renderer == 21 || renderer == 22)
                flags |= kInstancingExactSizes;
            // The two OpenGL renderers get padded instance counts and are the ones that take their
            // limit per draw from the caps; the others keep the unlimited value.
            if (renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
            {
                flags |= kInstancingPaddedCount;
                maxInstances = caps.maxInstancesPerDraw;
            }
        }
    }
    SetInstancingLimits(flags, maxSize, maxInstances);
}

void SetInstancingLimits(uint32_t flags, uint32_t maxConstantBufferSize, uint32_t maxInstancesPerDraw)
{
    s_SupportFlags.store(flags, std::memory_order_relaxed);
    s_MaxConstantBufferSize.store(maxConstantBufferSize, std::memory_order_relaxed);
    s_MaxInstancesPerDraw.store(maxInstancesPerDraw, std::memory_order_relaxed);
}

uint32_t GetInstancingSupportFlags()
{
    return s_SupportFlags.load(std::memory_order_relaxed);
}

bool IsInstancingSupported()
{
    return (GetInstancingSupportFlags() & kInstancingSupported) != 0;
}

bool IsConstantBufferInstancingPadded()
{
    const uint32_t both = kInstancingConstantBuffers | kInstancingPaddedCount;
    // Both bits have to be set, hence the comparison with the whole mask and not with zero.
    return (GetInstancingSupportFlags() & both) == both;
}

uint32_t GetInstancingMaxConstantBufferSize()
{
    return s_MaxConstantBufferSize.load(std::memory_order_relaxed);
}

uint32_t GetInstancingMaxInstancesPerDraw()
{
    return s_MaxInstancesPerDraw.load(std::memory_order_relaxed);
}

uint64_t SetBatchInstancingMode(uint64_t key, int32_t mode)
{
    // Both mode bits are cleared first, so an earlier mode can't linger beside the new one. A mode
    // other than 1 or 2 leaves both clear.
    key &= ~((1ull << 25) | (1ull << 26));
    if (mode == 1)
        key |= 1ull << 25;
    else if (mode == 2)
        key |= 1ull << 26;
    return key;
}

// ---- The props of a pass -----------------------------------------------------------------------------

void InstancingProps::Clear()
{
    m_Properties.clear();
    m_MergedGroupMask = 0;
    // Starts from what the renderer offers. InitializeFromParams can turn the mode off for a pass
    // but never on.
    m_ConstantBufferMode = (GetInstancingSupportFlags() & kInstancingConstantBuffers) != 0;
    m_MaxInstances = kNotInstanced;
    m_BuiltinMask = 0;
    m_Names.clear();
    m_BufferKeys.clear();
    m_CurrentKeys.clear();
    m_LastProperties.clear();
}

void InstancingProps::Initialize(const GpuProgramParameters* const* stages)
{
    InitializeFromParams(stages, kStageCount);
}

void InstancingProps::AddName(int32_t name, int32_t kind)
{
    // The name fills the upper 32 bits and the kind the lower 32, so name 5 with kind 2 becomes
    // 0x0000000500000002 and the list can be ordered by name.
    m_Names.push_back((uint64_t(uint32_t(name)) << 32) | uint32_t(kind));
}

// Binary search by name, which needs the sorted list that InitializeFromParams leaves behind.
// Returns the stored kind, or -1 for a name that isn't listed.
int32_t InstancingProps::FindNameKind(int32_t name) const
{
    const uint64_t key = uint64_t(uint32_t(name)) << 32;
    const auto found =
        std::lower_bound(m_Names.begin(), m_Names.end(), key, [](uint64_t entry, uint64_t wanted) { return (entry >> 32) < (wanted >> 32); });
    return found != m_Names.end() && (*found >> 32) == (key >> 32) ? int32_t(uint32_t(*found)) : -1;
}

// Returns the position of the key, adding it if it is new. A buffer used by several stages under
// the same key thus gets one index.
int32_t InstancingProps::AddBufferKey(uint64_t key)
{
    for (size_t i = 0; i < m_BufferKeys.size(); ++i)
        if (m_BufferKeys[i] == key)
            return int32_t(i);
    m_BufferKeys.push_back(key);
    return int32_t(m_BufferKeys.size() - 1);
}

// Builds the whole layout in passes that depend on each other: collect the instanced properties of
// all stages, detect groups and buffer extents, work out the chunk size, then list the ordinary
// values and sort the names. If no usable array is found it stops early and the pass stays marked
// as not instanced.
void InstancingProps::InitializeFromParams(const GpuProgramParameters* const* stages, int32_t count)
{
    Clear();
    dynamic_array<int32_t> warnedBuffers(kMemTempAlloc);
    for (int32_t s = 0; s < count; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ConstantBuffer& buffer : stages[s]->GetConstantBuffers())
        {
            if (buffer.m_Kind != 1)
                continue;
            FastPropertyName bufferName;
            bufferName.index = buffer.m_Name;
            if (!buffer.m_ValueParams.empty())
            {
                // The same buffer can turn up in several stages; remembering its name keeps the
                // warning to one per buffer.
                if (std::find(warnedBuffers.begin(), warnedBuffers.end(), buffer.m_Name) == warnedBuffers.end())
                {
                    warnedBuffers.push_back(buffer.m_Name);
                    VZ_REPORT(kModeWarning, "Instancing: CB '%s' has non-struct arrays. Ignoring.", bufferName.GetName());
                }
                continue;
            }
            if (buffer.m_StructParams.empty())
                continue;
            // Sizing buffers at draw time needs exactly one struct array per buffer, declared with
            // two elements. A single buffer of another form turns the mode off for the whole pass,
            // and the declared array sizes then set the limit.
            if (m_ConstantBufferMode && !(buffer.m_StructParams.size() == 1 && buffer.m_StructParams[0].m_ArraySize == 2))
                m_ConstantBufferMode = false;
            const int32_t bufferIndex = AddBufferKey(buffer.GetKey());
            if (bufferIndex >= ChunkBuffers::kMaxBuffers)
            {
                // An index this high means AddBufferKey has just appended the key, so removing the
                // last one undoes exactly that. The buffer's properties are left out.
                m_BufferKeys.pop_back();
                continue;
            }
            for (const GpuProgramParameters::StructParameter& array : buffer.m_StructParams)
            {
                if (array.m_ArraySize < 1)
                {
                    FastPropertyName arrayName;
                    arrayName.index = array.m_Name;
                    VZ_REPORT(
                        kModeWarning, "Instancing: Ignore non-array property '%s' declared in CB '%s'.", arrayName.GetName(), bufferName.GetName());
                    continue;
                }
                // The smallest array decides, since an instance index has to be valid in all of
                // them: arrays of 500 and 250 give 250.
                m_MaxInstances = std::min(m_MaxInstances, uint32_t(array.m_ArraySize));
                for (const GpuProgramParameters::StructMember& member : array.m_Members)
                {
                    const InstancedPropInfo* added = AddProperty(member.m_Name,
                                                                 bufferIndex,
                                                                 member.m_Type,
                                                                 member.m_RowCount,
                                                                 member.m_ColCount,
                                                                 array.m_Stride,
                                                                 array.m_Offset + member.m_Offset);
                    if (added == nullptr)
                        continue;
                    // Built-in properties are recorded as bits in a mask. The others go into the
                    // name list with their shape, which CanInstancePropertyBlock later compares
                    // with a block's values.
                    if (added->builtinIndex != kNotBuiltinInstancedProp)
                        m_BuiltinMask |= 1u << added->builtinIndex;
                    else
                        AddName(added->name, added->Shape());
                }
            }
        }
    }
    if (m_MaxInstances == kNotInstanced)
        return;
    if (m_BuiltinMask != 0)
        DetectBuiltinGroups();
    FindBufferExtents();
    if (m_ConstantBufferMode)
    {
        // The declared array size of 2 says nothing about the real limit here, so it is replaced
        // by what the renderer allows per draw and then cut down to what fits into the largest
        // buffer.
        m_MaxInstances = GetInstancingMaxInstancesPerDraw();
        const uint32_t maxSize = GetInstancingMaxConstantBufferSize();
        for (size_t b = 0; b < m_BufferKeys.size(); ++b)
        {
            const InstancedPropInfo& last = m_Properties[m_LastProperties[b]];
            // With a maximum of 65536 bytes, a last property at offset 64 and a stride of 128,
            // this gives 65472 / 128 = 511 instances. A stride of 0 would divide by zero and is
            // skipped.
            if (last.stride != 0)
                m_MaxInstances = std::min(m_MaxInstances, (maxSize - uint32_t(last.offset)) / last.stride);
        }
    }
    for (int32_t s = 0; s < count; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ValueParameter& value : stages[s]->GetValueParams())
            AddName(value.m_Name, kKindNotInstanced);
        for (const GpuProgramParameters::ConstantBuffer& buffer : stages[s]->GetConstantBuffers())
            if (buffer.m_Kind != 1)
                for (const GpuProgramParameters::ValueParameter& value : buffer.m_ValueParams)
                    AddName(value.m_Name, kKindNotInstanced);
    }
    // Instanced names were added before the ordinary ones, and a stable sort keeps that order
    // among equal names. std::unique keeps the first of them, so a name that is both stays
    // instanced. A plain sort would leave the winner to chance.
    std::stable_sort(m_Names.begin(), m_Names.end(), [](uint64_t a, uint64_t b) { return (a >> 32) < (b >> 32); });
    m_Names.erase(std::unique(m_Names.begin(), m_Names.end(), [](uint64_t a, uint64_t b) { return (a >> 32) == (b >> 32); }), m_Names.end());
    // Nothing has been resized yet, so the bound keys are the declared ones. This has to follow
    // FindBufferExtents, which may drop keys.
    m_CurrentKeys.assign(m_BufferKeys.begin(), m_BufferKeys.end());
}

// Finds, for each buffer, the property that reaches furthest, because its end decides how many
// bytes the last instance needs. On equal ends the earlier property stays: ends of 64, 128 and 128
// select the second.
void InstancingProps::FindBufferExtents()
{
    m_LastProperties.clear();
    for (size_t b = 0; b < m_BufferKeys.size(); ++b)
    {
        uint32_t last = 0, end = 0;
        bool found = false;
        for (size_t i = 0; i < m_Properties.size(); ++i)
            if (m_Properties[i].bufferIndex == b && (!found || m_Properties[i].End() > end))
            {
                found = true;
                last = uint32_t(i);
                end = m_Properties[i].End();
            }
        // Every buffer that got a key got at least one property, or its arrays were all refused.
        m_LastProperties.push_back(found ? last : 0);
    }
    // Buffers whose arrays were all refused hold nothing: drop them from the end inwards.
    while (!m_BufferKeys.empty())
    {
        const size_t b = m_BufferKeys.size() - 1;
        bool used = false;
        for (const InstancedPropInfo& info : m_Properties)
            used |= info.bufferIndex == b;
        if (used)
            break;
        // Keys and last properties are parallel arrays and must shrink together.
        m_BufferKeys.pop_back();
        m_LastProperties.pop_back();
    }
}

// Tells whether the values of a block can be moved into the instanced buffers without changing
// what the shader reads. Names the pass doesn't know are no obstacle.
bool InstancingProps::CanInstancePropertyBlock(const ShaderPropertySheet& block) const
{
    // Entries are ordered by section with textures after the values, so an entry count beyond the
    // texture boundary means the block holds something that can't vary per instance.
    if (block.GetEntryCount() != block.GetBoundary(kShaderPropertyTexture))
        return false;
    for (int32_t section = kShaderPropertyFloat; section <= kShaderPropertyMatrix; ++section)
        for (int32_t i = block.GetBoundary(section); i < block.GetBoundary(section + 1); ++i)
        {
            // A count other than 1 is an array, and an instance has room for a single element.
            if (ShaderPropertyOffsetWord::Count(block.GetOffsetWord(i)) != 1)
                return false;
            const int32_t kind = FindNameKind(block.GetName(i));
            // The kind of an instanced property is compared directly with the section number, so
            // the two numberings have to agree. A name also fails if the shader reads it outside
            // the instanced buffers.
            if (kind != -1 && (kind == kKindNotInstanced || kind != section))
                return false;
        }
    return true;
}

// Works out how many consecutive batch entries describe one instance and where its optional data
// lies. With all parts present the stride is 1 + 7 + 1 + 2 = 11, with indices 1, 8 and 9. Index 0
// is the node's own entry, so a 0 in the other outputs means that part is absent. Entries left
// over after the division are ignored.
uint32_t InstancingProps::GetEntriesPerInstance(uint32_t entryCount, uint32_t& outPerInstance, uint32_t& outSHIndex, uint32_t& outOcclusionIndex,
                                                uint32_t& outLightmapIndex) const
{
    uint32_t per = 1;
    outSHIndex = outOcclusionIndex = outLightmapIndex = 0;
    if ((m_BuiltinMask & 0x7F0u) != 0)
    {
        outSHIndex = per;
        per += 7;
    }
    if ((m_BuiltinMask & (1u << kInstancedProbesOcclusion)) != 0)
    {
        outOcclusionIndex = per;
        per += 1;
    }
    if ((m_BuiltinMask & ((1u << kInstancedLightmapST) | (1u << kInstancedDynamicLightmapST))) != 0)
    {
        outLightmapIndex = per;
        per += 2;
    }
    outPerInstance = per;
    return entryCount / per;
}

// Chooses the buffer sizes for one chunk, binds buffers of those sizes where the pass allows it,
// and obtains the memory to fill. The instance count must be at least 1, as the size formula
// subtracts one from it.
void InstancingProps::PrepareConstantBuffers(GfxDevice& device, uint32_t instances, ChunkBuffers& out)
{
    const uint32_t flags = GetInstancingSupportFlags();
    uint32_t sizing = instances;
    // Rounding the count up to steps of 32 makes chunks of similar length share a buffer size: 100
    // instances are sized as 128. The cap keeps the padding within the pass's limit.
    if (m_ConstantBufferMode && (flags & kInstancingPaddedCount) != 0)
        sizing = std::min(m_MaxInstances, RoundUp(instances, kCountRounding));
    out.count = int32_t(m_BufferKeys.size());
    for (int32_t b = 0; b < out.count; ++b)
    {
        const InstancedPropInfo& last = m_Properties[m_LastProperties[b]];
        const uint32_t tail = last.End();
        // All instances but the last take a full stride, and the last ends where its furthest
        // property ends. With a stride of 128 and a tail of 128, 100 instances use 99 * 128 + 128
        // = 12800 bytes.
        out.usedSizes[b] = (instances - 1) * last.stride + tail;
        out.keys[b] = m_BufferKeys[b];
        if (m_ConstantBufferMode)
        {
            // The bound size may exceed the used size. Without exact sizes, 12800 bytes are
            // rounded up to 14336, the next multiple of 2048.
            const uint32_t size = (flags & kInstancingExactSizes) != 0 ? out.usedSizes[b] : RoundUp((sizing - 1) * last.stride + tail, kSizeRounding);
            // The upper half of a key holds the size and the lower half identifies the buffer, so
            // the same buffer can be asked for in different sizes.
            out.keys[b] = (uint64_t(size) << 32) | (m_BufferKeys[b] & 0xFFFFFFFFu);
        }
    }
    if (m_ConstantBufferMode)
    {
        if (m_CurrentKeys.size() != m_BufferKeys.size())
            m_CurrentKeys.assign(m_BufferKeys.begin(), m_BufferKeys.end());
        // The device gets the keys bound now as well as the wanted ones. m_CurrentKeys is updated
        // right after, because the next chunk and RestoreConstantBuffers rely on it matching what
        // is bound.
        device.SetConstantBuffers(m_CurrentKeys.data(), out.keys, out.count, int32_t(sizing));
        std::copy(out.keys, out.keys + out.count, m_CurrentKeys.begin());
    }
    device.AllocateConstantBufferData(out.blocks, out.usedSizes, out.count);
}

// Goes from the last sized keys back to the declared ones. Outside constant buffer mode nothing
// was rebound, so there is nothing to undo.
void InstancingProps::RestoreConstantBuffers(GfxDevice& device)
{
    if (!m_ConstantBufferMode)
        return;
    device.SetConstantBuffers(m_CurrentKeys.data(), m_BufferKeys.data(), int32_t(m_BufferKeys.size()), 0);
    m_CurrentKeys.assign(m_BufferKeys.begin(), m_BufferKeys.end());
}

bool InstancingProps::PrepareWarmup(GfxDevice& device)
{
    if (!m_ConstantBufferMode || !CanDrawInstanced())
        return false;
    ChunkBuffers buffers;
    PrepareConstantBuffers(device, m_MaxInstances, buffers);
    // Filled on the calling thread with default values, which is why the update below gets an
    // empty fence. The full instance count is used, so the buffers have the largest size the pass
    // can ask for.
    FillFromPropertyArrays(reinterpret_cast<uint8_t* const*>(buffers.blocks), 0, m_MaxInstances, EmptySheet(), InstancedDrawProperties());
    JobFence none;
    device.UpdateConstantBuffers(none, buffers.blocks, buffers.keys, buffers.usedSizes, buffers.count);
    return true;
}

// ---- Drawing ---------------------------------------------------------------------------------------------

namespace InstancingBatcher
{
// Draws a batch of render nodes. Instances are first grouped into runs that share geometry, then
// each chunk of buffers is filled once and its runs are drawn from it. The entries and the nodes
// are passed to the jobs by pointer, so both must stay alive until the fences added to nodeFences
// have completed.
void RenderNodes(GfxDevice& device, InstancingProps& props, const InstancedRenderNodes& nodes, const InstancedBatchEntry* entries,
                 uint32_t entryCount, void* setupArgument, InstancedNodeSetupFunction setup, dynamic_array<JobFence>& nodeFences)
{
    InstancedNodeData data;
    const uint32_t total = props.GetEntriesPerInstance(entryCount, data.entriesPerInstance, data.shIndex, data.occlusionIndex, data.lightmapIndex);
    if (total == 0 || !props.CanDrawInstanced())
        return;
    data.entries = entries;
    data.nodes = &nodes;
    auto nodeOf = [&](uint32_t instance) { return entries[size_t(instance) * data.entriesPerInstance].words[0]; };
    auto subMeshOf = [&](uint32_t instance) { return entries[size_t(instance) * data.entriesPerInstance].words[1]; };

    const uint32_t objectMatrices = (1u << kInstancedObjectToWorld) | (1u << kInstancedWorldToObject);
    if ((props.GetBuiltinMask() & objectMatrices) != 0)
        device.SetOddNegativeScale((nodes.GetTransformType(nodeOf(0)) & 4u) != 0);
    else
        device.SetWorldMatrixAndType(nodes.GetWorldMatrix(nodeOf(0)), nodes.GetTransformType(nodeOf(0)));

    struct Run
    {
        // start and count select instances of the batch, while base is the run's first slot within
        // the current chunk. A base of 0 therefore marks the start of a new chunk.
        uint32_t start, count, base;
        bool setup;
    };
    dynamic_array<Run> runs(kMemTempAlloc);
    const uint32_t maximum = props.GetMaxInstances();
    runs.push_back(Run{0, 1, 0, true});
    for (uint32_t i = 1; i < total; ++i)
    {
        Run& current = runs.back();
        const bool split = nodes.GetDrawSplit(nodeOf(i)) != nodes.GetDrawSplit(nodeOf(current.start)) || subMeshOf(i) != subMeshOf(current.start);
        // Counts the slots used in the chunk so far, including those of earlier runs. With a
        // maximum of 4, six instances and a geometry change at instance 3, the runs (start, count,
        // base) are (0, 3, 0), (3, 1, 3) and (4, 2, 0).
        const bool full = current.base + (i - current.start) == maximum;
        if (!split && !full)
        {
            ++current.count;
            continue;
        }
        // A run that begins just because the chunk is full keeps the geometry of the previous one,
        // so setup is asked for on a split alone.
        runs.push_back(Run{i, 1, full ? 0 : current.base + current.count, split});
    }

    InstancedGeometry geometry;
    bool haveGeometry = false;
    for (const Run& run : runs)
    {
        if (run.base == 0)
        {
            // Covers the whole chunk and not just this run, so the following runs with a base
            // above 0 find their data in the same buffers.
            const uint32_t n = std::min(maximum, total - run.start);
            InstancingProps::ChunkBuffers buffers;
            props.PrepareConstantBuffers(device, n, buffers);
            NodeFillJob* job = VZ_NEW(NodeFillJob, kMemTempJobAlloc)(props, buffers.blocks, buffers.count, run.start, n);
            job->data = data;
            JobFence fence;
            ScheduleSingleJob(fence, &NodeFillJob::Run, job);
            // The caller gets the fence as well, since the job may still be reading the nodes
            // after this function returns.
            nodeFences.push_back(fence);
            device.UpdateConstantBuffers(fence, buffers.blocks, buffers.keys, buffers.usedSizes, buffers.count);
        }
        if (run.setup)
        {
            geometry = InstancedGeometry();
            haveGeometry = setup(nodes, nodeOf(run.start), setupArgument, subMeshOf(run.start), geometry);
        }
        // Skips the draw but not the fill above: a later run of the same chunk may have geometry
        // and needs the buffers.
        if (!haveGeometry)
            continue;
        // The shader gets the base as a float half a step above the integer, 3.5 for slot 3, while
        // the draw range carries the plain integer.
        SetBaseInstance(device, float(run.base) + 0.5f);
        DrawGeometry(device, geometry, run.count, run.base);
    }
    props.RestoreConstantBuffers(device);
}

// Splits a draw into chunks and leaves filling and drawing to callbacks. For 1000 instances and a
// maximum of 512 they are called with (0, 512) and (512, 488). The fill callback must set the
// fence if it writes the blocks from a job, because the device gets that fence with them.
void RenderInChunks(GfxDevice& device, InstancingProps& props, uint32_t total, InstancedChunkFillFunction fill, InstancedChunkDrawFunction draw,
                    void* userData)
{
    const uint32_t maximum = props.GetMaxInstances();
    if (!props.CanDrawInstanced())
        return;
    for (uint32_t start = 0; start < total; start += maximum)
    {
        const uint32_t n = std::min(total - start, maximum);
        InstancingProps::ChunkBuffers buffers;
        props.PrepareConstantBuffers(device, n, buffers);
        JobFence fence;
        fill(start, n, fence, reinterpret_cast<uint8_t* const*>(buffers.blocks), props, userData);
        device.UpdateConstantBuffers(fence, buffers.blocks, buffers.keys, buffers.usedSizes, buffers.count);
        draw(start, n, device, userData);
    }
    props.RestoreConstantBuffers(device);
}

namespace
{
struct BlockDraw
{
    const ShaderPropertySheet* block;
    const InstancedGeometry* geometry;
    dynamic_array<JobFence>* fences;
};

void FillBlockChunk(uint32_t start, uint32_t count, JobFence& outFence, uint8_t* const* buffers, InstancingProps& props, void* userData)
{
    BlockDraw& draw = *static_cast<BlockDraw*>(userData);
    void* blocks[InstancingProps::ChunkBuffers::kMaxBuffers];
    const int32_t bufferCount = int32_t(props.GetBufferKeys().size());
    std::copy(buffers, buffers + bufferCount, blocks);
    BlockFillJob* job = VZ_NEW(BlockFillJob, kMemTempJobAlloc)(props, blocks, bufferCount, start, count);
    // The block belongs to the caller and may change once the draw call returns, so the job gets
    // its own copy.
    ShaderPropertySheet* copy = VZ_NEW(ShaderPropertySheet, kMemTempJobAlloc)(kMemTempJobAlloc, *draw.block);
    job->data = InstancedDrawProperties(copy, nullptr, nullptr, nullptr, -1, -1, nullptr);
    // Gives up the reference from creation. This has to come after the assignment to job->data,
    // which uses the copy from here on.
    copy->Release();
    ScheduleSingleJob(outFence, &BlockFillJob::Run, job);
    draw.fences->push_back(outFence);
}

void DrawBlockChunk(uint32_t, uint32_t count, GfxDevice& device, void* userData)
{
    // Each chunk has its own freshly filled buffers, so the first instance is 0 even for later
    // chunks.
    DrawGeometry(device, *static_cast<BlockDraw*>(userData)->geometry, count, 0);
}
}

void RenderPropertyBlock(GfxDevice& device, InstancingProps& props, dynamic_array<JobFence>& fences, const ShaderPropertySheet& block,
                         const InstancedGeometry& geometry, bool oddNegativeScale, int32_t instanceCount, bool explicitCount)
{
    device.SetOddNegativeScale(oddNegativeScale);
    uint32_t count = 0;
    if (explicitCount && instanceCount >= 0)
        count = uint32_t(instanceCount);
    else
    {
        // Without a usable explicit count, the length of the object-to-world matrix array tells
        // how many instances there are. A block without that array draws nothing.
        const int32_t matrices = block.FindPropertyIndex(GetBuiltinInstancedProp(kInstancedObjectToWorld).arrayID, kShaderPropertyMatrix);
        count = matrices >= 0 ? uint32_t(ShaderPropertyOffsetWord::Count(block.GetOffsetWord(matrices))) : 0;
    }
    if (count == 0)
        return;

    // The draw's own values: the base instance, the block's values the programs read outside the
    // instanced buffers, its textures and its buffers.
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(BaseInstanceName(), 0, 0.0f);
    for (int32_t section = kShaderPropertyFloat; section <= kShaderPropertyMatrix; ++section)
        for (int32_t i = block.GetBoundary(section); i < block.GetBoundary(section + 1); ++i)
            if (props.FindNameKind(block.GetName(i)) == InstancingProps::kKindNotInstanced)
            {
                const uint32_t word = block.GetOffsetWord(i);
                sheet.SetArrayProperty(
                    block.GetName(i), section, block.GetValueBytes() + ShaderPropertyOffsetWord::Offset(word), ShaderPropertyOffsetWord::Count(word));
            }
    for (int32_t i = block.GetBoundary(kShaderPropertyTexture); i < block.GetBoundary(kShaderPropertyTexture + 1); ++i)
    {
        const ShaderTextureProperty texture = block.GetTextureByIndex(i);
        sheet.SetTextureByID(block.GetName(i), TextureID(texture.textureID), texture.dimension, texture.extra);
    }
    for (int32_t i = block.GetBoundary(kShaderPropertyBuffer); i < block.GetBoundary(kShaderPropertyBuffer + 1); ++i)
    {
        int32_t handle;
        // Values are stored as raw bytes, so the handle is copied out and not read through a cast
        // pointer, which could be misaligned.
        std::memcpy(&handle, block.GetValueBytes() + ShaderPropertyOffsetWord::Offset(block.GetOffsetWord(i)), sizeof(handle));
        sheet.SetBuffer(block.GetName(i), handle, 0);
    }
    device.SetShaderPropertiesCopied(sheet);

    // Holds pointers to locals and arguments of this call. That is enough because RenderInChunks
    // calls both callbacks before it returns, and the job works on its own copy of the block.
    BlockDraw draw{&block, &geometry, &fences};
    RenderInChunks(device, props, count, &FillBlockChunk, &DrawBlockChunk, &draw);
}
}
