#pragma once
// The realtime GI kit as the engine calls it: the kit's stream interface, its allocation and log
// hooks, the data block framing and the readers of its precomputed data (input workspaces,
// visibility data, system cores, probe-set cores, cluster albedo material data and RGBX
// textures). The readers check the framing exactly: magic, format versions, blocks with their
// presence masks. Inside a block the stand-in keeps a small payload of its own (a signature and a
// version first, then its values), which its solver reads.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Geo
{
// The identifier of a system or probe set: two 64-bit halves, compared first half first.
struct GeoGuid
{
    uint64_t A = 0;
    uint64_t B = 0;

    static constexpr GeoGuid Invalid() { return GeoGuid{~uint64_t(0), ~uint64_t(0)}; }
    friend bool operator==(const GeoGuid& a, const GeoGuid& b) { return a.A == b.A && a.B == b.B; }
    friend bool operator!=(const GeoGuid& a, const GeoGuid& b) { return !(a == b); }
    friend bool operator<(const GeoGuid& a, const GeoGuid& b) { return a.A != b.A ? a.A < b.A : a.B < b.B; }
};
static_assert(sizeof(GeoGuid) == 16, "GeoGuid is 16 bytes");

// The kit's input stream. Positions are absolute byte offsets.
class IGeoInputStream
{
public:
    IGeoInputStream() = default;
    IGeoInputStream(const IGeoInputStream&) = delete;
    IGeoInputStream& operator=(const IGeoInputStream&) = delete;
    virtual ~IGeoInputStream() = default;

    // Reads count elements of size bytes; returns the number of whole elements read.
    virtual size_t Read(void* destination, size_t size, size_t count) = 0;
    // Everything from the position on, read in blocks of up to 1024 bytes until IsEof reports it.
    virtual std::vector<uint8_t> ReadAll();
    virtual uint64_t Tell() const = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
};

class IGeoStream : public IGeoInputStream
{
public:
    // Writes count elements of size bytes; returns count, or 0 on failure.
    virtual size_t Write(const void* source, size_t size, size_t count) = 0;
    // The stream's length in bytes: the readers check every size they read against the bytes
    // left before they allocate for it.
    virtual uint64_t GetLength() const = 0;
};

// The bytes left after the position (0 past the end).
inline uint64_t RemainingBytes(const IGeoStream& stream)
{
    const uint64_t length = stream.GetLength();
    const uint64_t position = stream.Tell();
    return position < length ? length - position : 0;
}

// The allocation hook: every kit object is allocated through it with a text label.
class IGeoAllocator
{
public:
    IGeoAllocator() = default;
    IGeoAllocator(const IGeoAllocator&) = delete;
    IGeoAllocator& operator=(const IGeoAllocator&) = delete;
    virtual ~IGeoAllocator() = default;
    // Null when the allocation fails.
    virtual void* Allocate(size_t size, size_t alignment, const char* label) = 0;
    // Null is ignored.
    virtual void Free(void* pointer, const char* label) = 0;
};
// Installs the hook (null: the kit's own, over the C library).
void SetAllocator(IGeoAllocator* allocator);
IGeoAllocator& GetAllocator();
void* GeoAlignedMalloc(size_t size, size_t alignment, const char* label);
void GeoAlignedFree(void* pointer, const char* label);

// The kit's log: severities, and the handler the engine installs (null: standard error).
enum GeoLogSeverity : int32_t
{
    kGeoLogInfo = 1,
    kGeoLogWarning = 4,
    kGeoLogError = 16,
};
typedef void (*GeoLogHandler)(int32_t severity, const char* message);
void SetLogHandler(GeoLogHandler handler);
void GeoLog(int32_t severity, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The kit's objects that the engine implements or owns are released through this interface.
class IGeoReleasable
{
public:
    IGeoReleasable() = default;
    IGeoReleasable(const IGeoReleasable&) = delete;
    IGeoReleasable& operator=(const IGeoReleasable&) = delete;
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};

// One block of a kit file: in the file its type code (uint16), platform index (uint16) and
// length (int32), then the payload; in memory the payload is allocated with alignment 16.
struct DataBlock
{
    void* m_DataStart = nullptr;
    int32_t m_Length = 0;
    uint16_t m_Type = 0;
    uint16_t m_PlatformIndex = 0;

    static constexpr size_t GetRequiredAlignment() { return 16; }
};
// Reads the block when bit is set in mask, else skips it (its header read, its payload passed
// over with one seek; the block stays empty). A length of 0 gives no payload. False when the
// length is negative or longer than the bytes left (nothing allocated), or the payload cannot be
// allocated.
bool ReadDataBlock(DataBlock& block, IGeoStream& stream, uint32_t mask, uint32_t bit);
// Frees the payload; the block becomes empty.
void FreeDataBlock(DataBlock& block);

// The RGBX texture of a system's precomputed data: width x height texels of 4 bytes.
class GeoRGBXTexture
{
public:
    // The kit's factory: an empty texture (null when it cannot be allocated).
    static GeoRGBXTexture* Create();
    // Destroys the texture and its texels.
    void Release();
    // Loads the chunked form ("FORM", "RTEX", "VERS", "BODY"); true when the stream stayed good.
    bool Load(IGeoStream& stream);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint32_t* GetTexels() const { return m_Texels; }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() = default;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Extra[2] = {0, 0};
    uint32_t* m_Texels = nullptr;
};
}

namespace Enlighten
{
// The work of one solve phase for one thread: the kit's worker object hands out steps of it.
class ITaskWorker
{
public:
    ITaskWorker() = default;
    ITaskWorker(const ITaskWorker&) = delete;
    ITaskWorker& operator=(const ITaskWorker&) = delete;
    // Runs one step for the thread; true while the thread has more work in this phase.
    virtual bool RunTaskStep(int32_t threadIndex) = 0;

protected:
    virtual ~ITaskWorker() = default;
};

// Stops a phase's work early when its query says so.
class ILimiter
{
public:
    ILimiter() = default;
    ILimiter(const ILimiter&) = delete;
    ILimiter& operator=(const ILimiter&) = delete;
    virtual bool ShouldStop() = 0;

protected:
    virtual ~ILimiter() = default;
};

// The record the kit gives each thread of a thread group for one phase (24 bytes).
struct TaskProcessor
{
    ITaskWorker* m_Worker;
    ILimiter* m_Limiter;
    int32_t m_ThreadIndex;
};
static_assert(sizeof(TaskProcessor) == 24, "a task record is 24 bytes");

// Runs a task record: steps while the worker reports more work and no limiter stops it.
inline void RunTask(const TaskProcessor& task)
{
    if (task.m_Worker == nullptr)
        return;
    while (task.m_Worker->RunTaskStep(task.m_ThreadIndex) && (task.m_Limiter == nullptr || !task.m_Limiter->ShouldStop()))
    {
    }
}

// The threads the kit's update thread splits each phase across. The update thread starts them
// when it begins, calls Execute once per phase ("Enlighten Input Lighting", "Enlighten Solvers",
// "Enlighten Dynamic Object Interpolation") and stops them when it ends.
class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void StartWorkers(void* argument) = 0;
    virtual void StopWorkers() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // Gives record i to thread i and returns when every thread has finished its record.
    virtual void Execute(TaskProcessor* tasks, const char* phaseName) = 0;
};

// The texture updater the kit writes one output of one system through.
class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetDataPointer(int32_t faceOrSlice) = 0;
    virtual int32_t GetRowPitch() const = 0;
    virtual int32_t GetSlicePitch() const = 0;
    virtual int32_t GetCount() const = 0;
    virtual void OnOutputWritten() = 0;
    virtual void OnHook1() = 0;
    virtual void OnOutputFlagged() = 0;
    virtual void OnHook2() = 0;
    // False: the kit reports "SetGpuTexture: incompatible texture format" and does not attach it.
    virtual bool IsFormatCompatible(int32_t formatCode) const = 0;
};

// The kit's handle of one output texture.
class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetTextureUpdater() = 0;
};

constexpr int32_t kFileMagic = int32_t(0xAD105174u);
constexpr int32_t kInputWorkspaceVersion = 17;
constexpr int32_t kRadSystemCoreVersion = 37;
constexpr int32_t kRadProbeSetCoreVersion = 40;
constexpr int32_t kClusterAlbedoWorkspaceMaterialDataVersion = 12;
constexpr uint32_t kAllBlocks = 0xFFFFFFFFu;

// Block type codes and payload signatures the kit checks when it uses the data.
enum BlockType : uint16_t
{
    kBlockRadiosityPrecomp = 1,
    kBlockRadiosityPrecompAlternative = 33,
    kBlockInputWorkspacePrecomp = 4,
    kBlockProbeSetPrecomp = 5,
    kBlockClusterMaterials = 6,
    kBlockMaterialGuids = 8,
    kBlockProjectedPointData = 15,
    kBlockInterpolationData = 17,
    kBlockInterpolationDataAlternative = 18,
    kBlockEntireProbeSetPrecomp = 24,
};
constexpr int32_t kRadiosityPrecompSignature = 0x47534547;
constexpr int32_t kProbeSetPrecompSignature = 0x48534547;
constexpr int32_t kInputWorkspaceSignature = 0x57494547; // at payload byte 32
constexpr int32_t kProjectedPointDataSignature = int32_t(0x83642912u);
constexpr int32_t kProjectedPointDataVersion = 1;
constexpr int32_t kVisibilitySignature = 0x53564547;
constexpr int32_t kVisibilityVersion = 5;

struct InputWorkspace
{
    Geo::GeoGuid m_SystemId = Geo::GeoGuid::Invalid();
    Geo::DataBlock m_InputWorkspacePrecomp;
    Geo::DataBlock m_ProjectedPointData; // mask bit 2
    Geo::DataBlock m_ThirdBlock;         // mask bit 8
    Geo::DataBlock m_FourthBlock;        // mask bit 16
};

// The fixed part, 48 bytes as stored: the identifier, then the stand-in's metadata (the output
// texture's width and height, then reserved bytes).
struct RadSystemCore
{
    Geo::GeoGuid m_SystemId = Geo::GeoGuid::Invalid();
    int32_t m_OutputWidth = 0;
    int32_t m_OutputHeight = 0;
    uint8_t m_Reserved[24] = {};
    Geo::DataBlock m_RadiosityPrecomp;
    Geo::DataBlock m_SecondBlock; // mask bit 8
    Geo::DataBlock m_ThirdBlock;  // mask bit 4
    Geo::DataBlock m_FourthBlock; // mask bit 1
};

// The fixed part, 192 bytes as stored: the identifier, the stand-in's probe count, reserved bytes.
struct RadProbeSetCore
{
    Geo::GeoGuid m_ProbeSetId = Geo::GeoGuid::Invalid();
    int32_t m_NumProbes = 0;
    uint8_t m_Reserved[172] = {};
    Geo::DataBlock m_ProbeSetPrecomp;       // mask bit 1
    Geo::DataBlock m_EntireProbeSetPrecomp; // mask bit 8
    Geo::DataBlock m_InterpolationData;     // mask bit 2
    Geo::DataBlock m_FourthBlock;           // mask bit 4
    Geo::DataBlock m_ProbeSetDebugData;     // mask bit 16
};

struct ClusterAlbedoWorkspaceMaterialData
{
    Geo::GeoGuid m_SystemId = Geo::GeoGuid::Invalid();
    Geo::DataBlock m_ClusterMaterials;
    Geo::DataBlock m_MaterialGuids;
};

// The visibility payload: its signature and version first, as stored.
struct PrecomputedVisibilityData
{
    int32_t m_Signature;
    int32_t m_Version;
};

constexpr size_t kRadSystemCoreFixedSize = 48;
constexpr size_t kRadProbeSetCoreFixedSize = 192;

// The readers: each returns the new object or null (a wrong magic logged, a wrong version
// silent, a short or oversized file logged as corrupt data, nothing kept).
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t mask);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t mask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t mask);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
PrecomputedVisibilityData* ReadVisibilityData(Geo::IGeoStream& stream);

// The stand-in's payload values: the input point count of a workspace (0 when its payload is
// too short or not signed), and a system core's texture size in a mode (the albedo mode and the
// output are the core's output size).
enum TextureSizeMode : int32_t
{
    kOutputTextureSize = 0,
    kAlbedoTextureSize = 1,
};
int32_t GetInputWorkspacePointCount(const InputWorkspace& workspace);
bool GetTextureSize(const RadSystemCore& core, int32_t mode, int32_t& width, int32_t& height);

// Frees an object the readers made, its blocks first (null is ignored).
void FreeInputWorkspace(InputWorkspace* workspace);
void FreeRadSystemCore(RadSystemCore* core);
void FreeRadProbeSetCore(RadProbeSetCore* core);
void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data);
void FreeVisibilityData(PrecomputedVisibilityData* data);
}
