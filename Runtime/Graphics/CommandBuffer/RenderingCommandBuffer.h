#pragma once
// A recorded list of rendering commands that the engine replays at camera and light events: a
// packed byte stream of command records, and typed side lists of the engine objects the records
// refer to by index. Persistent objects are kept as instance IDs and resolved when a replay
// starts. Nothing in the engine records into a buffer: the record layouts below are what any
// writer must produce and what the replay reads. The reference count is atomic; everything else
// is main-thread state.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class ComputeBuffer;
class GfxBuffer;
class ShaderPropertySheet;
class Texture;
struct GPUFence;

// Command IDs; the stream holds them as 32-bit values.
enum RenderCommandType : uint32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndexed = 3,
    kRenderCommandDrawProceduralIndirect = 4,
    kRenderCommandDrawProceduralIndexedIndirect = 5,
    kRenderCommandDrawMeshInstanced = 6,
    kRenderCommandDrawMeshInstancedIndirect = 7,
    kRenderCommandDrawOcclusionMesh = 8,
    kRenderCommandSetComputeParams = 9,
    kRenderCommandSetComputeTextureParam = 10,
    kRenderCommandSetComputeBufferParam = 11,
    kRenderCommandDispatchCompute = 12,
    kRenderCommandCopyCounterValue = 13,
    kRenderCommandSetRenderTarget = 14,
    kRenderCommandSetRTBuffers = 15,
    kRenderCommandSetRandomWriteTexture = 16,
    kRenderCommandSetRandomWriteBuffer = 17,
    kRenderCommandClearRandomWriteTargets = 18,
    kRenderCommandSetViewport = 19,
    kRenderCommandEnableScissor = 20,
    kRenderCommandDisableScissor = 21,
    kRenderCommandCopyTexture = 22,
    kRenderCommandConvertTexture = 23,
    kRenderCommandBlit = 24,
    kRenderCommandClearRenderTarget = 25,
    kRenderCommandGetTemporaryRT = 26,
    kRenderCommandReleaseTemporaryRT = 27,
    kRenderCommandSetSinglePassStereo = 28,
    kRenderCommandSetGlobalFloat = 29,
    kRenderCommandSetGlobalVector = 30,
    kRenderCommandSetGlobalMatrix = 31,
    kRenderCommandSetGlobalTexture = 32,
    kRenderCommandSetGlobalBuffer = 33,
    kRenderCommandSetGlobalFloatArray = 34,
    kRenderCommandSetGlobalVectorArray = 35,
    kRenderCommandSetGlobalMatrixArray = 36,
    kRenderCommandSetShaderKeyword = 37,
    kRenderCommandSetViewProjectionMatrices = 38,
    kRenderCommandSetGlobalDepthBias = 39,
    kRenderCommandSetShadowSamplingMode = 40,
    kRenderCommandIssuePluginEvent = 41,
    kRenderCommandBeginSample = 42,
    kRenderCommandEndSample = 43,
    kRenderCommandCreateGPUFence = 44,
    kRenderCommandWaitOnGPUFence = 45,
    kRenderCommandGenerateMips = 46,
    kRenderCommandResolveAntiAliasedSurface = 47,
    kRenderCommandIssuePluginEventAndData = 48,
    kRenderCommandIssuePluginCustomBlit = 49,
    kRenderCommandIssuePluginTextureUpdate = 50,
    kRenderCommandSetInvertCulling = 51,
    kRenderCommandRequestBufferAsyncReadback = 52,
    kRenderCommandRequestTextureAsyncReadback = 53,
    kRenderCommandSetGlobalConstantBuffer = 54,
    kRenderCommandIncrementUpdateCount = 55,
    kRenderCommandCount = 56,
};

// The name of a command ID as messages print it; "" for an invalid ID.
const char* GetRenderCommandName(uint32_t id);
// The alignment of a command's record: 8 for records that hold pointers or 64-bit values, else 4.
size_t GetRenderCommandRecordAlignment(uint32_t id);
// The graphics queue; any other queue value names an asynchronous compute queue.
constexpr int32_t kCommandBufferGraphicsQueue = 3;
// CommandBufferExecutionFlag bit 1: the buffer is fit for an asynchronous compute queue.
constexpr uint32_t kCommandBufferExecutionAsyncCompute = 2;

// A render-target reference inside a record: a list index, a built-in type (1 the active target,
// 2 to 19 a built-in render texture of the current camera, others the listed object or, with a
// name, the temporary render texture of that name) and a temporary name (-1 for none).
struct CommandTargetRecord
{
    int32_t index;
    int32_t builtinType;
    int32_t nameID;
};
enum CommandTargetBuiltinType : int32_t
{
    kCommandTargetNone = 0,
    kCommandTargetCurrentActive = 1,
    kCommandTargetCameraTarget = 2,
    kCommandTargetDepth = 3,
    kCommandTargetDepthNormals = 4,
    kCommandTargetBuiltinCount = 20,
};
// A render-target reference by render texture instance ID (0: the built-in type and name).
struct CommandInstanceTargetRecord
{
    int32_t builtinType;
    int32_t nameID;
    InstanceID renderTexture;
};

// Record layouts, one per command kind; every record is padded to its own alignment.
namespace rendercommand
{
struct alignas(4) DrawRenderer
{
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t entry;
};
struct alignas(4) DrawMesh
{
    Matrix4x4f matrix;
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t properties;
    int32_t entry;
};
struct alignas(4) DrawProcedural
{
    Matrix4x4f matrix;
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t vertexCount;
    int32_t instanceCount;
    int32_t properties;
};
struct alignas(8) DrawProceduralIndexed
{
    GfxBuffer* indexBuffer;
    Matrix4x4f matrix;
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t indexCount;
    int32_t instanceCount;
    int32_t properties;
};
struct alignas(4) DrawProceduralIndirect
{
    Matrix4x4f matrix;
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t arguments;
    int32_t argumentsOffset;
    int32_t properties;
};
struct alignas(8) DrawProceduralIndexedIndirect
{
    GfxBuffer* indexBuffer;
    Matrix4x4f matrix;
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t arguments;
    int32_t argumentsOffset;
    int32_t properties;
};
struct alignas(4) DrawMeshInstanced
{
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t properties;
    int32_t entry;
};
struct alignas(4) DrawMeshInstancedIndirect
{
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t arguments;
    int32_t argumentsOffset;
    int32_t properties;
    int32_t entry;
};
struct alignas(4) DrawOcclusionMesh
{
    int32_t x, y, width, height;
};
// Followed by byteCount bytes of values.
struct alignas(4) SetComputeParams
{
    InstanceID computeShader;
    int32_t nameID;
    int32_t byteCount;
};
struct alignas(4) SetComputeTextureParam
{
    InstanceID computeShader;
    int32_t kernel;
    int32_t nameID;
    InstanceID texture;
    int32_t builtinType;
    int32_t targetNameID;
    int32_t mipLevel;
};
struct alignas(4) SetComputeBufferParam
{
    InstanceID computeShader;
    int32_t kernel;
    int32_t nameID;
    int32_t buffer;
};
struct alignas(4) DispatchCompute
{
    InstanceID computeShader;
    int32_t kernel;
    int32_t x, y, z;
    int32_t arguments;
    int32_t argumentsOffset;
};
struct alignas(8) CopyCounterValue
{
    GfxBuffer* source;
    GfxBuffer* destination;
    int32_t destinationOffset;
};
struct alignas(4) SetRenderTarget
{
    CommandTargetRecord target;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint8_t colorLoad, colorStore, depthLoad, depthStore;
};
struct alignas(4) SetRTBuffers
{
    int32_t colorCount;
    int32_t colorIndices[8];
    int32_t colorBuiltinTypes[8];
    int32_t colorNameIDs[8];
    CommandTargetRecord depth;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint8_t colorLoads[8];
    uint8_t colorStores[8];
    uint8_t depthLoad;
    uint8_t depthStore;
};
struct alignas(4) SetRandomWriteTexture
{
    int32_t slot;
    CommandTargetRecord target;
};
struct alignas(8) SetRandomWriteBuffer
{
    int32_t slot;
    uint8_t preserveCounter;
    GfxBuffer* buffer;
};
struct alignas(4) Rect
{
    int32_t x, y, width, height;
};
struct alignas(4) CopyTexture
{
    CommandTargetRecord source;
    int32_t sourceElement, sourceMip, sourceX, sourceY, sourceWidth, sourceHeight;
    CommandTargetRecord destination;
    int32_t destinationElement, destinationMip, destinationX, destinationY;
    int32_t mode;
};
struct alignas(4) ConvertTexture
{
    int32_t source;
    int32_t sourceElement;
    int32_t destination;
    int32_t destinationElement;
};
struct alignas(4) Blit
{
    CommandTargetRecord source;
    CommandTargetRecord destination;
    int32_t material;
    int16_t pass;
    float scaleX, scaleY, offsetX, offsetY;
    int32_t sourceSlice;
    int32_t destinationSlice;
};
struct alignas(4) ClearRenderTarget
{
    float color[4];
    float depth;
    uint32_t flags;
    int32_t stencil;
};
struct alignas(4) GetTemporaryRT
{
    int32_t nameID;
    RenderTextureDesc desc;
    int32_t filterMode;
    uint8_t useDeviceStereo;
};
struct alignas(4) NameOnly
{
    int32_t nameID;
};
struct alignas(4) IntValue
{
    int32_t value;
};
struct alignas(4) SetGlobalFloat
{
    int32_t nameID;
    float value;
};
struct alignas(4) SetGlobalVector
{
    int32_t nameID;
    float value[4];
};
struct alignas(4) SetGlobalMatrix
{
    int32_t nameID;
    Matrix4x4f value;
};
struct alignas(4) SetGlobalTexture
{
    int32_t nameID;
    CommandTargetRecord source;
};
struct alignas(4) SetGlobalBuffer
{
    int32_t nameID;
    int32_t buffer;
};
// Followed by count floats, vectors (4 floats) or matrices (16 floats).
struct alignas(4) SetGlobalArray
{
    int32_t nameID;
    int32_t count;
};
struct alignas(4) SetShaderKeyword
{
    int32_t keyword;
    uint8_t enable;
};
struct alignas(4) SetViewProjectionMatrices
{
    Matrix4x4f projection;
    Matrix4x4f view;
    uint8_t setProjection;
    uint8_t setView;
};
struct alignas(4) SetGlobalDepthBias
{
    float bias;
    float slopeBias;
};
struct alignas(4) SetShadowSamplingMode
{
    CommandTargetRecord target;
    int32_t mode;
};
typedef void (*PluginEventCallback)(int32_t eventID);
typedef void (*PluginEventAndDataCallback)(int32_t eventID, void* data);
struct alignas(8) IssuePluginEvent
{
    PluginEventCallback callback;
    int32_t eventID;
};
struct alignas(8) Sample
{
    void* sample;
};
struct alignas(8) CreateGPUFence
{
    GPUFence* fence;
    int32_t first;
    int32_t second;
};
struct alignas(8) WaitOnGPUFence
{
    GPUFence* fence;
    int32_t unused;
    int32_t stage;
};
struct alignas(4) ResolveAntiAliasedSurface
{
    InstanceID texture;
    InstanceID target;
};
struct alignas(8) IssuePluginEventAndData
{
    PluginEventAndDataCallback callback;
    int32_t eventID;
    void* data;
};
struct alignas(8) IssuePluginCustomBlit
{
    void* callback;
    uint32_t command;
    CommandInstanceTargetRecord source;
    CommandInstanceTargetRecord destination;
    uint32_t commandParameter;
    uint32_t commandFlags;
};
struct alignas(8) IssuePluginTextureUpdate
{
    void* callback;
    uint32_t textureID;
    uint32_t userValue;
    uint8_t layout;
};
struct alignas(8) RequestBufferAsyncReadback
{
    ComputeBuffer* buffer;
    int32_t size;
    int32_t offset;
    uint64_t handle;
    int32_t kind;
    void* object;
};
struct alignas(8) RequestTextureAsyncReadback
{
    Texture* texture;
    int32_t mip, x, y, z, width, height, depth;
    uint32_t format;
    uint64_t handle;
    int32_t kind;
    void* object;
};
struct alignas(4) SetGlobalConstantBuffer
{
    int32_t buffer;
    int32_t nameID;
    int32_t offset;
    int32_t size;
};
}

// The fixed size of a command's record (the header of a variable record; 0 for commands without
// a record); 0 for an invalid ID.
size_t GetRenderCommandRecordSize(uint32_t id);

// One draw target of a draw command: a renderer, or (renderer 0) a mesh, with a material index.
struct CommandBufferDrawEntry
{
    static constexpr uint8_t kInstanced = 1;
    InstanceID renderer;
    InstanceID mesh;
    int32_t material;
    uint8_t flags;
};

class RenderingCommandBuffer
{
public:
    explicit RenderingCommandBuffer(MemLabelId label);
    // A copy of the source with its own reference count of 1, its own references on the sheets,
    // fences and callbacks, the graphics queue and no usage flags.
    RenderingCommandBuffer(MemLabelId label, const RenderingCommandBuffer& source);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // A new buffer under the label (count 1), and a deep copy allocated with the source's label.
    static RenderingCommandBuffer* Create(MemLabelId label);
    static RenderingCommandBuffer* CreateCopy(const RenderingCommandBuffer& source);

    void Retain() { m_RefCount.fetch_add(1); }
    // The last release destroys and frees the buffer with its own label.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }
    MemLabelId GetLabel() const { return m_Label; }

    // Empties the stream and every side list (dropping their references); the name and label stay.
    void Clear();

    const dynamic_array<uint8_t>& GetStream() const { return m_Stream; }
    dynamic_array<uint8_t>& GetMutableStream() { return m_Stream; }
    bool IsEmpty() const { return m_Stream.empty(); }

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    uint8_t GetFlag() const { return m_Flag; }
    int32_t GetExecutionQueue() const { return m_ExecutionQueue; }
    void SetExecutionQueue(int32_t queue) { m_ExecutionQueue = queue; }
    uint32_t GetExecutionFlags() const { return m_ExecutionFlags; }
    void SetExecutionFlags(uint32_t flags) { m_ExecutionFlags = flags; }
    uint32_t GetUsageFlags() const { return m_UsageFlags; }
    void SetUsageFlags(uint32_t flags) { m_UsageFlags = flags; }

    // Side lists. Adding a sheet or a fence takes a reference on it.
    int32_t AddPropertySheet(ShaderPropertySheet* sheet);
    int32_t AddDrawEntry(const CommandBufferDrawEntry& entry);
    int32_t AddTexture(InstanceID texture);
    int32_t AddMaterial(InstanceID material);
    int32_t AddRenderTexture(InstanceID texture);
    int32_t AddFence(GPUFence* fence);
    int32_t AddCallback(const ManagedGCHandle& callback);

    const dynamic_array<ShaderPropertySheet*>& GetPropertySheets() const { return m_PropertySheets; }
    const dynamic_array<CommandBufferDrawEntry>& GetDrawEntries() const { return m_DrawEntries; }
    const dynamic_array<InstanceID>& GetTextures() const { return m_Textures; }
    const dynamic_array<InstanceID>& GetMaterials() const { return m_Materials; }
    const dynamic_array<InstanceID>& GetRenderTextures() const { return m_RenderTextures; }
    const dynamic_array<GPUFence*>& GetFences() const { return m_Fences; }
    const dynamic_array<ManagedGCHandle>& GetCallbacks() const { return m_Callbacks; }

private:
    void ReleaseReferences();

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t> m_Stream;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets;
    dynamic_array<CommandBufferDrawEntry> m_DrawEntries;
    dynamic_array<InstanceID> m_Textures;
    dynamic_array<InstanceID> m_Materials;
    dynamic_array<InstanceID> m_RenderTextures;
    uint8_t m_Flag = 0;
    core::string m_Name;
    dynamic_array<GPUFence*> m_Fences;
    dynamic_array<ManagedGCHandle> m_Callbacks;
    int32_t m_ExecutionQueue = kCommandBufferGraphicsQueue;
    uint32_t m_ExecutionFlags = 0;
    uint32_t m_UsageFlags = 0;
};

// Walks a command stream with bounds checks: each step gives the next command's ID and record, or
// stops at the stream's end or at a command that cannot be read whole.
class RenderCommandReader
{
public:
    enum Result
    {
        kEnd,     // the stream ended after the previous command
        kCommand, // id and record are valid
        kInvalid, // an ID above 55, or a header or payload past the end; id is what was read (-1 for none)
    };
    RenderCommandReader(const uint8_t* data, size_t size)
        : m_Data(data)
        , m_Size(size)
    {
    }
    Result Next();
    int32_t GetID() const { return m_ID; }
    const uint8_t* GetRecord() const { return m_Record; }
    // The bytes that follow the fixed part of a variable record.
    const uint8_t* GetPayload() const { return m_Record + GetRenderCommandRecordSize(uint32_t(m_ID)); }
    template<typename T>
    const T& Get() const
    {
        return *reinterpret_cast<const T*>(m_Record);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    int32_t m_ID = -1;
    const uint8_t* m_Record = nullptr;
};
