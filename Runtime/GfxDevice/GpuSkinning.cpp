/*
 * Runs mesh skinning and blend shapes as compute dispatches on a built-in shader found by path.
 * Each entry point fetches its shader from a cached slot, checks the flags, opens a profiling
 * scope, sets values and buffers and dispatches one group per 64 vertices. The slots and the
 * lookup function are shared by all devices and threads: a found shader is read without a lock,
 * while filling and resetting a slot go through one mutex. The shaders must be forgotten through
 * ResetBuiltinComputeShaders when they are unloaded, or the slots keep handing out the old
 * pointers.
 */
#include "Runtime/GfxDevice/GpuSkinning.h"

#include <atomic>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
ProfilerMarker s_ComputeSkinningDispatch(kProfilerCategoryRender, "ComputeSkinningDispatch");

constexpr uint32_t kThreadGroupSize = 64;

std::atomic<BuiltinComputeShaderLookup> s_Lookup{nullptr};
Mutex s_LookupMutex;

struct BuiltinShaderSlot
{
    const char* path;
    std::atomic<BuiltinComputeShader*> shader{nullptr};
};
BuiltinShaderSlot s_Skinning{"Internal-Skinning.compute"};
BuiltinShaderSlot s_BlendShape{"Internal-BlendShape.compute"};

// Concurrent first calls look the shader up once; a miss is tried again next time.
BuiltinComputeShader* FindShader(BuiltinShaderSlot& slot)
{
    // Once the slot is filled, calls end here without taking the mutex. The acquire load pairs
    // with the release store below, so the shader object is seen complete.
    if (BuiltinComputeShader* shader = slot.shader.load(std::memory_order_acquire))
        return shader;
    MutexAutoLock lock(s_LookupMutex);
    // Read again under the lock, since another thread may have filled the slot while this one
    // waited.
    BuiltinComputeShader* shader = slot.shader.load(std::memory_order_relaxed);
    if (shader == nullptr)
    {
        BuiltinComputeShaderLookup lookup = s_Lookup.load(std::memory_order_acquire);
        // With no lookup installed the result is null as well. Storing that null leaves the slot
        // empty, which is what makes the next call try again.
        shader = lookup != nullptr ? lookup(slot.path) : nullptr;
        slot.shader.store(shader, std::memory_order_release);
    }
    return shader;
}

struct SkinningNames
{
    FastPropertyName matrices{"inMatrices"}, vertices{"inVertices"}, skin{"inSkin"}, output{"outVertices"}, vertexCount{"g_VertCount"};
};
struct BlendShapeNames
{
    FastPropertyName vertices{"inOutMeshVertices"}, shapes{"inBlendShapeVertices"}, firstVertex{"g_FirstVert"}, vertexCount{"g_VertCount"},
        weight{"g_Weight"};
};

// Only bit 0 together with any of the variant bits 1 and 2.
bool IsSkinningRequest(uint32_t flags)
{
    // Clearing bits 1 and 2 must leave exactly 1: flags 1, 3, 5 and 7 pass, while 0 and 6 lack bit
    // 0 and 9 carries the extra bit 3.
    return (flags & ~6u) == 1u;
}

uint32_t GroupCount(uint32_t vertexCount)
{
    // Rounds up so that a partly filled last group is still run: 64 vertices give 1 group, 65 give
    // 2 and 0 give 0.
    return (vertexCount + kThreadGroupSize - 1) / kThreadGroupSize;
}

// The dispatch's profiler sample and GPU debug group, closed on every way out.
class DispatchScope
{
public:
    explicit DispatchScope(GfxDevice& device)
        : m_Device(device)
    {
        s_ComputeSkinningDispatch.BeginSample();
        m_Device.PushDebugGroup(s_ComputeSkinningDispatch);
    }
    ~DispatchScope()
    {
        // Closed in the reverse order of opening, so the debug group stays nested inside the
        // profiler sample.
        m_Device.PopDebugGroup();
        s_ComputeSkinningDispatch.EndSample();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    GfxDevice& m_Device;
};
}

// Replaces the function alone. Shaders already found stay in their slots until
// ResetBuiltinComputeShaders is called.
void SetBuiltinComputeShaderLookup(BuiltinComputeShaderLookup lookup)
{
    s_Lookup.store(lookup, std::memory_order_release);
}

void ResetBuiltinComputeShaders()
{
    MutexAutoLock lock(s_LookupMutex);
    s_Skinning.shader.store(nullptr, std::memory_order_release);
    s_BlendShape.shader.store(nullptr, std::memory_order_release);
}

int32_t GetSkinningKernelIndex(int32_t bonesPerVertex, uint32_t flags)
{
    // Low enough that the variant, at most 3, can't lift an unsupported count to a valid kernel:
    // -4 + 3 is still -1.
    int32_t base = -4;
    switch (bonesPerVertex)
    {
        case 255: base = 0; break;
        case 1: base = 4; break;
        case 2: base = 8; break;
        case 4: base = 12; break;
        default: break;
    }
    // Bits 1 and 2 choose one of four variants within the block of kernels for the bone count. Two
    // bones with flags 3 give 8 + 1 = 9.
    return base + int32_t((flags >> 1) & 3);
}

void GfxDevice::SkinOnGPU(const GfxSkinningDesc& skin, GfxBuffer* poseMatrices, GfxBuffer* output, uint32_t vertexCount, int32_t bonesPerVertex,
                          uint32_t flags)
{
    BuiltinComputeShader* shader = FindShader(s_Skinning);
    if (shader == nullptr)
        return;
    static const SkinningNames names;
    if (!IsSkinningRequest(flags))
        return;
    // Opened after the checks, so a cancelled call leaves no empty sample or debug group behind.
    DispatchScope scope(*this);
    const int32_t kernel = GetSkinningKernelIndex(bonesPerVertex, flags);
    shader->SetValueParam(names.vertexCount.index, 4, &vertexCount);
    shader->SetBufferParam(kernel, names.matrices.index, poseMatrices);
    shader->SetBufferParam(kernel, names.vertices.index, skin.vertexBuffer);
    shader->SetBufferParam(kernel, names.skin.index, skin.boneWeightBuffer);
    shader->SetBufferParam(kernel, names.output.index, output);
    shader->DispatchComputeShader(kernel, GroupCount(vertexCount), 1, 1);
}

void GfxDevice::ApplyBlendShapeOnGPU(GfxBuffer* vertexBuffer, GfxBuffer* blendShapeBuffer, uint32_t firstVertex, uint32_t vertexCount, uint32_t flags,
                                     float weight)
{
    BuiltinComputeShader* shader = FindShader(s_BlendShape);
    if (shader == nullptr)
        return;
    static const BlendShapeNames names;
    // Zero vertices end the call here, whereas SkinOnGPU passes them on as a dispatch of zero
    // groups.
    if (!IsSkinningRequest(flags) || vertexCount == 0)
        return;
    DispatchScope scope(*this);
    shader->SetValueParam(names.firstVertex.index, 4, &firstVertex);
    shader->SetValueParam(names.vertexCount.index, 4, &vertexCount);
    shader->SetValueParam(names.weight.index, 4, &weight);
    // There are three kernels for four flag combinations: both variant bits give 2, otherwise bit
    // 1 alone decides. Flags 3 give 1, while flags 1 and 5 both give 0.
    const int32_t kernel = (flags & 6u) == 6u ? 2 : int32_t((flags >> 1) & 1);
    shader->SetBufferParam(kernel, names.vertices.index, vertexBuffer);
    shader->SetBufferParam(kernel, names.shapes.index, blendShapeBuffer);
    shader->DispatchComputeShader(kernel, GroupCount(vertexCount), 1, 1);
}
