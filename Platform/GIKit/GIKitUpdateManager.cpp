/*
 * Runs queued commands one at a time on an update thread and turns lights, environments and albedo
 * into irradiance texels and probe coefficients. A caller allocates a system or probe set, adds it
 * under its identifier, attaches a solution space to a system, and queues commands; a solve sees
 * the state left by the commands queued before it. Adding, removing and freeing objects first
 * drain the queue. m_Lock guards the queue, the counters and the object and light maps, while
 * m_Environments is touched by commands alone. The free functions pack texels and reduce material
 * textures to the mean colours that SetSystemAlbedo later hands to the solver.
 */
#include "Platform/GIKit/GIKitUpdateManager.h"
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <pthread.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Enlighten
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;
// One probe is 27 floats of 4 bytes, 108 in all: three colour channels of nine coefficients,
// stored channel after channel.
constexpr size_t kProbeBytes = 108;
constexpr size_t kProbeFloats = 27;
// Indexed by phase number, so the order must match the phases array in Solve.
const char* const kPhases[3] = {"Enlighten Input Lighting", "Enlighten Solvers", "Enlighten Dynamic Object Interpolation"};

// Objects made here need an explicit destructor call followed by GeoAlignedFree, as the Release
// methods and FreeSolutionSpaces do; plain delete would not match the allocation. A failed
// allocation gives null and runs no constructor.
template<typename T, typename... Args>
T* NewKitObject(const char* label, Args&&... arguments)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(T), alignof(T), label);
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(arguments)...) : nullptr;
}

uint8_t ToByte(float value)
{
    // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    return uint8_t(std::min(std::max(value, 0.0f), 1.0f) * 255.0f + 0.5f);
}

// One solve phase's work for the thread group: each thread takes every n-th item.
class PhaseWorker final : public ITaskWorker
{
public:
    // The thread count is the loop's stride, so it is kept at 1 or more; a stride of 0 would never
    // end.
    PhaseWorker(size_t items, int32_t threads, std::function<void(size_t)> work)
        : m_Items(items)
        , m_Threads(size_t(std::max(threads, 1)))
        , m_Work(std::move(work))
    {
    }
    // With 7 items and 3 threads, thread 0 takes 0, 3 and 6, thread 1 takes 1 and 4, and thread 2
    // takes 2 and 5. No item is shared, so the work needs no lock for its own item, but every
    // index below the thread count must be run or items are left out.
    bool RunTaskStep(int32_t threadIndex) override
    {
        for (size_t i = size_t(threadIndex); i < m_Items; i += m_Threads)
            m_Work(i);
        return false;
    }

private:
    size_t m_Items;
    size_t m_Threads;
    std::function<void(size_t)> m_Work;
};
}

// Three 9-bit mantissas share a 5-bit exponent chosen from the largest channel. For (1, 0.5, 0.25)
// the exponent is 0 + 1 + 15 = 16 and the scale 2^(16-24) = 1/256, which gives mantissas 256, 128
// and 64.
uint32_t EncodeRGB9E5(float r, float g, float b)
{
    // The largest value the format holds: mantissa 511 times 2^(31-24) = 511 * 128 = 65408.
    const float maxValue = 65408.0f;
    r = std::min(std::max(r, 0.0f), maxValue);
    g = std::min(std::max(g, 0.0f), maxValue);
    b = std::min(std::max(b, 0.0f), maxValue);
    const float largest = std::max(r, std::max(g, b));
    // The 1e-30 floor keeps log2 away from zero, and the -16 floor makes the smallest exponent -16
    // + 1 + 15 = 0, so black encodes as all zeros.
    int32_t exponent = std::max(-16, int32_t(std::floor(std::log2(std::max(largest, 1e-30f))))) + 1 + 15;
    float scale = std::ldexp(1.0f, exponent - 15 - 9);
    // Rounding can carry the largest mantissa to 512, which does not fit in nine bits. For 1.999
    // the scale 1/256 gives 511.74, rounded to 512; one exponent higher it becomes 256 at 1/128.
    // Without this step the mask would turn 512 into 0.
    if (int32_t(std::floor(largest / scale + 0.5f)) == 512)
    {
        ++exponent;
        scale *= 2.0f;
    }
    exponent = std::min(std::max(exponent, 0), 31);
    const uint32_t rm = uint32_t(std::floor(r / scale + 0.5f)) & 511u;
    const uint32_t gm = uint32_t(std::floor(g / scale + 0.5f)) & 511u;
    const uint32_t bm = uint32_t(std::floor(b / scale + 0.5f)) & 511u;
    return rm | (gm << 9) | (bm << 18) | (uint32_t(exponent) << 27);
}

void DecodeRGB9E5(uint32_t packed, float rgb[3])
{
    // The mantissas have no implied leading one, so a channel is simply mantissa * 2^(exponent -
    // 24), the inverse of the scale used when encoding.
    const float scale = std::ldexp(1.0f, int32_t(packed >> 27) - 15 - 9);
    rgb[0] = float(packed & 511u) * scale;
    rgb[1] = float((packed >> 9) & 511u) * scale;
    rgb[2] = float((packed >> 18) & 511u) * scale;
}

uint32_t EncodeRGBM(float r, float g, float b)
{
    // Range 5: colour = rgb * m * 5.
    const float largest = std::max(std::max(r, g), std::max(b, 1e-6f));
    // A largest channel above 5 saturates the multiplier at 1, and ToByte then clips the colour.
    // The 1e-6 floor above keeps the divisor nonzero for black.
    float m = std::min(largest / 5.0f, 1.0f);
    // The multiplier is rounded up to a whole byte step so that dividing by it does not push a
    // channel above 1. For a largest channel of 0.5, 0.1 * 255 = 25.5 becomes 26, the divisor is
    // about 0.51 and the channel is stored as 250; decoding gives 250/255 * 26/255 * 5, about
    // 0.4998.
    m = std::ceil(m * 255.0f) / 255.0f;
    const float divisor = m * 5.0f;
    return uint32_t(ToByte(r / divisor)) | (uint32_t(ToByte(g / divisor)) << 8) | (uint32_t(ToByte(b / divisor)) << 16) | (uint32_t(ToByte(m)) << 24);
}

// The workspace and both buffers have fixed sizes, so these size functions ignore their argument.
// The matching Create functions build in memory of at least this size that the caller provides.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData*)
{
    return sizeof(DynamicMaterialWorkspace);
}

size_t CalcAlbedoBufferSize(const InputWorkspace*)
{
    return sizeof(AlbedoBuffer);
}

size_t CalcEmissiveBufferSize(const InputWorkspace*)
{
    return sizeof(EmissiveBuffer);
}

// Constructs in place and allocates nothing: the memory stays the caller's and must be aligned for
// the type. Null memory gives null.
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData*, void* memory)
{
    return memory != nullptr ? new (memory) DynamicMaterialWorkspace() : nullptr;
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace*, void* memory)
{
    return memory != nullptr ? new (memory) AlbedoBuffer() : nullptr;
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace*, void* memory)
{
    return memory != nullptr ? new (memory) EmissiveBuffer() : nullptr;
}

// The buffer is a copy, not a view, so a later change to the workspace reaches it only through
// another call.
void UpdateAlbedoBuffer(const DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData&, AlbedoBuffer& buffer)
{
    memcpy(buffer.m_Albedo, workspace.m_Albedo, sizeof(buffer.m_Albedo));
}

void UpdateEmissiveBuffer(const DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData&, EmissiveBuffer& buffer)
{
    memcpy(buffer.m_Emission, workspace.m_Emission, sizeof(buffer.m_Emission));
}

// Fills the workspace alone; UpdateAlbedoBuffer has to follow before a buffer carries the result.
// Rows are read as tightly packed four-byte texels, and the fourth byte is ignored.
void InitialiseAlbedoBufferFromTexture(const uint8_t* texels, int32_t width, int32_t height, DynamicMaterialWorkspace& workspace)
{
    float* albedo = workspace.m_Albedo;
    double sums[3] = {0.0, 0.0, 0.0};
    // Widened before multiplying, since 65536 x 65536 texels would overflow 32 bits. A count of
    // zero gives black instead of a division by zero.
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            sums[k] += texels[i * 4 + k] / 255.0;
    for (int k = 0; k < 3; ++k)
        albedo[k] = count > 0 ? float(sums[k] / double(count)) : 0.0f;
}

namespace
{
// An IEEE half float's value.
float HalfToFloat(uint16_t half)
{
    // Normal values regain their implied leading bit through 0x400: 0x3C00 has exponent 15 and
    // mantissa 0, so 1024 * 2^(15-25) = 1. Exponent 0 has no implied bit and counts in steps of
    // 2^-24; exponent 31 means infinity or NaN.
    const int32_t exponent = (half >> 10) & 0x1F;
    const int32_t mantissa = half & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        value = mantissa == 0 ? INFINITY : NAN;
    else
        value = std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) != 0 ? -value : value;
}

// The pitch may exceed the row's bytes, which allows padded rows. The product is taken in 64 bits
// so that a huge width cannot wrap and pass the test.
bool IsUsableTexture(const InputTextureParameters* texture, int32_t texelBytes)
{
    return texture != nullptr && texture->m_Pixels != nullptr && texture->m_Width > 0 && texture->m_Height > 0 &&
           int64_t(texture->m_Pitch) >= int64_t(texture->m_Width) * texelBytes;
}
}

int32_t InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData&,
                                          const InputTextureParameters* texture, int32_t, AlbedoBuffer* buffer)
{
    // Rejected input returns before anything is written, so the workspace and buffer keep their
    // earlier values.
    if (buffer == nullptr || !IsUsableTexture(texture, 4))
        return 0;
    double sums[3] = {0.0, 0.0, 0.0};
    const uint8_t* rows = static_cast<const uint8_t*>(texture->m_Pixels);
    for (int32_t y = 0; y < texture->m_Height; ++y)
        for (int32_t x = 0; x < texture->m_Width; ++x)
            for (int k = 0; k < 3; ++k)
                sums[k] += rows[size_t(y) * size_t(texture->m_Pitch) + size_t(x) * 4 + size_t(k)] / 255.0;
    // Nonzero, because IsUsableTexture has already required a width and height of at least 1.
    const double count = double(texture->m_Width) * double(texture->m_Height);
    for (int k = 0; k < 3; ++k)
        workspace.m_Albedo[k] = float(sums[k] / count);
    // Workspace and buffer are updated together, so no separate UpdateAlbedoBuffer call is needed
    // after this overload.
    memcpy(buffer->m_Albedo, workspace.m_Albedo, sizeof(buffer->m_Albedo));
    return 1;
}

int32_t InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData&,
                                            const InputTextureParameters* texture, int32_t, EmissiveBuffer* buffer)
{
    if (buffer == nullptr || !IsUsableTexture(texture, 8))
        return 0;
    double sums[3] = {0.0, 0.0, 0.0};
    const uint8_t* rows = static_cast<const uint8_t*>(texture->m_Pixels);
    for (int32_t y = 0; y < texture->m_Height; ++y)
        for (int32_t x = 0; x < texture->m_Width; ++x)
        {
            uint16_t halves[4];
            // Copied out byte by byte because the texel memory and pitch are not required to be
            // aligned for 16-bit reads.
            memcpy(halves, rows + size_t(y) * size_t(texture->m_Pitch) + size_t(x) * 8, sizeof(halves));
            for (int k = 0; k < 3; ++k)
                sums[k] += HalfToFloat(halves[k]);
        }
    const double count = double(texture->m_Width) * double(texture->m_Height);
    // A dynamic colour replaces the mean. SetMaterialEmissiveColour stores that colour without
    // touching m_Emission, so it reaches the emissive buffer when this function runs afterwards.
    for (int k = 0; k < 3; ++k)
        workspace.m_Emission[k] = workspace.m_HasDynamicEmission ? workspace.m_DynamicEmission[k] : float(sums[k] / count);
    memcpy(buffer->m_Emission, workspace.m_Emission, sizeof(buffer->m_Emission));
    return 1;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData&)
{
    return 64;
}

int32_t InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData&,
                                            const Geo::GeoGuid& instance, const Geo::GeoGuid&, const Geo::GeoGuid&, void* lookup)
{
    if (lookup == nullptr)
        return 0;
    // One instance is remembered per workspace; a later call replaces it, and colours for the
    // earlier instance are then refused. The lookup memory is tested for null but not read or
    // written.
    workspace.m_DynamicInstance = instance;
    return 1;
}

int32_t SetMaterialEmissiveColour(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData&, const Geo::GeoGuid& instance,
                                  const Geo::GeoGuid&, const Geo::GeoGuid&, const float colour[4], void* lookup)
{
    if (lookup == nullptr || !(workspace.m_DynamicInstance == instance))
        return 0;
    workspace.m_HasDynamicEmission = true;
    // The size is that of the three-float destination, so the fourth component of colour is not
    // copied.
    memcpy(workspace.m_DynamicEmission, colour, sizeof(workspace.m_DynamicEmission));
    return 1;
}

// A null workspace gives an invalid identifier and zero input points, and CopyInputLightingBuffer
// treats zero points as nothing to copy.
BaseSystem::BaseSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData*)
    : m_Id(workspace != nullptr ? workspace->m_SystemId : Geo::GeoGuid::Invalid())
    , m_InputPointCount(workspace != nullptr ? GetInputWorkspacePointCount(*workspace) : 0)
{
}

BaseSystem::~BaseSystem() = default;

// The destructor is virtual, so a derived system is fully destroyed before its memory goes back to
// the allocator. The object must not be used after this call.
void BaseSystem::Release()
{
    this->~BaseSystem();
    Geo::GeoAlignedFree(this, "CpuSystem");
}

void BaseSystem::OnOutputRefresh()
{
    SolutionSpace* space = GetCurrentSolutionSpace();
    if (IsOutputPending(space))
        WriteOutput(space);
}

void BaseSystem::SetSolutionSpaces(BaseSystem& system, SolutionSpace* space)
{
    if (space != nullptr)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            IGpuTexture* texture = space->m_Textures[i];
            // Texture 0 takes the irradiance format, the others 8-bit RGBA.
            // AddSystemToUpdateManager sets the irradiance code, so a system should be added
            // before its space is attached; until then the default code applies.
            const int32_t required = i == 0 ? system.m_RequiredIrradianceCode : kFormatCodeRGBA8;
            if (texture != nullptr && (texture->GetTextureUpdater() == nullptr || !texture->GetTextureUpdater()->IsFormatCompatible(required)))
            {
                Geo::GeoLog(Geo::kGeoLogError, "SetGpuTexture: incompatible texture format");
                // The refused texture is cleared in the space itself, and WriteOutput later skips
                // that slot while the rest of the space stays in use.
                space->m_Textures[i] = nullptr;
            }
        }
    }
    // A null space detaches the current one; index -1 makes GetCurrentSolutionSpace return null,
    // which stops later solves from marking output as pending.
    system.m_SolutionSpace = space;
    system.m_CurrentSolutionSpace = space != nullptr ? 0 : -1;
}

void BaseSystem::WriteOutput(SolutionSpace* space)
{
    if (space == nullptr || space->m_Core == nullptr)
        return;
    // The written area comes from the core, not from the texture, so each texture must be at least
    // this large.
    const int32_t width = space->m_Core->m_OutputWidth;
    const int32_t height = space->m_Core->m_OutputHeight;
    // Of the four texture slots, the first two are written here.
    for (int32_t output = 0; output < 2; ++output)
    {
        IGpuTexture* texture = space->m_Textures[output];
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetTextureUpdater() : nullptr;
        uint8_t* texels = updater != nullptr ? static_cast<uint8_t*>(updater->GetDataPointer(0)) : nullptr;
        if (texels == nullptr)
            continue;
        // Output 0 is packed as RGB9E5 when its updater accepts that format and as RGBM otherwise.
        // Output 1 gets a constant that does not depend on the solve.
        uint32_t value;
        if (output == 1)
            value = 0xFF808080u;
        else if (updater->IsFormatCompatible(kFormatCodeRGB9E5))
            value = EncodeRGB9E5(m_Solved[0], m_Solved[1], m_Solved[2]);
        else
            value = EncodeRGBM(m_Solved[0], m_Solved[1], m_Solved[2]);
        for (int32_t y = 0; y < height; ++y)
        {
            // The row pitch is in bytes and may include padding, so rows are addressed separately,
            // with 64-bit offsets.
            uint8_t* row = texels + int64_t(y) * updater->GetRowPitch();
            for (int32_t x = 0; x < width; ++x)
                memcpy(row + int64_t(x) * 4, &value, 4);
        }
        // Notified after the last texel is in place, so the updater does not act on a half-written
        // image.
        updater->OnOutputWritten();
        m_OutputWritten[output] = true;
    }
    // Cleared even if an output was skipped for lack of texels, so it is not tried again until
    // another solve sets the flag.
    m_OutputPending = false;
}

CpuSystem::CpuSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility, int32_t)
    : BaseSystem(workspace, visibility)
{
}

// The output memory stays the caller's and must outlive the set's time in the manager. The probe
// count rounds down: 250 bytes hold 2 probes and the remaining 34 bytes are left alone.
ProbeSet::ProbeSet(const RadProbeSetCore* core, const void*, float* output, size_t outputBytes)
    : m_Id(core != nullptr ? core->m_ProbeSetId : Geo::GeoGuid::Invalid())
    , m_Output(output)
    , m_ProbeCount(outputBytes / kProbeBytes)
{
}

void ProbeSet::Release()
{
    this->~ProbeSet();
    Geo::GeoAlignedFree(this, "ProbeSet");
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void*)
    : m_Properties(properties)
{
    m_Running = true;
    // Started in the body, not the initialiser list, because the thread uses members declared
    // after m_Thread, such as the object maps, and these must be constructed first.
    m_Thread = std::thread([this] { ThreadMain(); });
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Stopping drains the queue and joins the thread, so no command can still use the objects
    // released below.
    Stop();
    for (auto& entry : m_Systems)
        entry.second->Release();
    for (auto& entry : m_ProbeSets)
        entry.second->Release();
    m_Systems.clear();
    m_ProbeSets.clear();
    // The manager releases the thread group it was given, as well as its systems and probe sets.
    // Solution spaces are not freed here; they need FreeSolutionSpaces while the manager still
    // exists.
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->Release();
    m_Properties.m_ThreadGroup = nullptr;
}

void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::GeoAlignedFree(this, "MultithreadCpuUpdateManager");
}

// An override must take its memory from the same allocator, because the manager disposes of the
// system through Release.
CpuSystem* MultithreadCpuUpdateManager::CreateSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility)
{
    return NewKitObject<CpuSystem>("CpuSystem", workspace, visibility, m_Properties.m_InputLightingPrecisionHint);
}

void MultithreadCpuUpdateManager::ThreadMain()
{
    pthread_setname_np(pthread_self(), "EnlightenUpdate");
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->StartWorkers(nullptr);
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        // Polls for a short time with the lock released before sleeping, so that other threads can
        // queue work meanwhile.
        if (!m_Quit && m_Commands.empty())
        {
            lock.unlock();
            AwaitCommandBriefly();
            lock.lock();
        }
        // The atomic flag read while polling is a mere hint; this predicate checks the queue
        // itself under the lock, so a stale flag costs time but loses no command.
        m_Wake.wait(lock, [this] { return m_Quit || !m_Commands.empty(); });
        // An empty queue at this point means m_Quit is set. Testing the queue instead of m_Quit
        // lets commands queued before the stop finish first.
        if (m_Commands.empty())
            break;
        std::function<void()> command = std::move(m_Commands.front());
        m_Commands.pop_front();
        m_HasCommands.store(!m_Commands.empty(), std::memory_order_relaxed);
        // Set under the same lock hold that removes the command; otherwise FlushAndWait could find
        // the queue empty and return while the command is about to run.
        m_Busy = true;
        // Commands lock m_Lock themselves and the mutex is not recursive, so running one with the
        // lock held would deadlock.
        lock.unlock();
        command();
        lock.lock();
        m_Busy = false;
        if (m_Commands.empty())
            m_Idle.notify_all();
    }
    lock.unlock();
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->StopWorkers();
}

void MultithreadCpuUpdateManager::AwaitCommandBriefly() const
{
    const auto until = std::chrono::steady_clock::now() + kAwakeAfterIdle;
    for (;;)
    {
        // The clock is read once per 64 polls to keep the loop cheap. m_Quit is not watched here,
        // so a stop that arrives meanwhile is noticed when the awake period ends.
        for (int i = 0; i < 64; ++i)
        {
            if (m_HasCommands.load(std::memory_order_relaxed))
                return;
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until)
            return;
    }
}

void MultithreadCpuUpdateManager::EnqueueCommand(std::function<void()> command)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // Counted when queued, not when finished, and also for commands run directly on the caller's
    // thread.
    ++m_CommandCount;
    if (!m_Running)
    {
        // Without the update thread commands run at once, in order.
        lock.unlock();
        // Run unlocked for the same reason as in ThreadMain: the command may take m_Lock.
        command();
        return;
    }
    m_Commands.push_back(std::move(command));
    m_HasCommands.store(true, std::memory_order_relaxed);
    // Woken after the lock is released, so that the update thread does not wake only to wait for
    // the lock this thread still holds.
    lock.unlock();
    m_Wake.notify_one();
}

void MultithreadCpuUpdateManager::Update()
{
    EnqueueCommand([this] { Solve(); });
}

void MultithreadCpuUpdateManager::FlushAndWait()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // A command must not call this on the update thread: m_Busy stays true until that command
    // returns, so the wait would not end. The m_Running test lets callers through once the manager
    // has stopped.
    m_Idle.wait(lock, [this] { return !m_Running || (m_Commands.empty() && !m_Busy); });
}

void MultithreadCpuUpdateManager::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Makes a repeated call harmless, for instance when the destructor follows an explicit
        // Stop; a second join would fail.
        if (!m_Running)
            return;
        m_Quit = true;
        m_Wake.notify_all();
    }
    // Joined without the lock, which the update thread needs to finish its queue.
    m_Thread.join();
    std::lock_guard<std::mutex> lock(m_Lock);
    // From here on EnqueueCommand runs commands on the calling thread.
    m_Running = false;
    m_Idle.notify_all();
}

bool MultithreadCpuUpdateManager::IsUpdateInProgress() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Busy || !m_Commands.empty();
}

int64_t MultithreadCpuUpdateManager::GetSolveCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Solves;
}

CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility, int32_t)
{
    if (workspace == nullptr)
        return nullptr;
    // The new system belongs to the caller until AddSystemToUpdateManager accepts it.
    return CreateSystem(workspace, visibility);
}

bool MultithreadCpuUpdateManager::AddSystemToUpdateManager(CpuSystem* system)
{
    if (system == nullptr)
        return false;
    FlushAndWait();
    const int32_t format = m_Properties.m_IrradianceOutputFormat;
    // The property is an index into the format table: 5 selects code 11 (RGB9E5), the default 6
    // selects code 3. An index outside 0 to 6 falls back to 8-bit RGBA.
    system->m_RequiredIrradianceCode = format >= 0 && format < 7 ? kFormatTable[format] : kFormatCodeRGBA8;
    std::lock_guard<std::mutex> lock(m_Lock);
    // An identifier already present keeps its existing system and the result is false; the
    // rejected system then remains the caller's to release.
    return m_Systems.emplace(system->GetId(), system).second;
}

void MultithreadCpuUpdateManager::RemoveSystemFromUpdateManager(const Geo::GeoGuid& id)
{
    // Queued solves gather raw pointers to systems, so they must finish before this one is
    // destroyed.
    FlushAndWait();
    CpuSystem* system = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Systems.find(id);
        if (it == m_Systems.end())
            return;
        system = it->second;
        m_Systems.erase(it);
    }
    system->Release();
}

bool MultithreadCpuUpdateManager::IsSystemInUpdateManager(const Geo::GeoGuid& id) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Systems.count(id) != 0;
}

SolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const textures[4], int32_t solveType)
{
    if (core == nullptr)
        return nullptr;
    SolutionSpace* space = NewKitObject<SolutionSpace>("SolutionSpace");
    if (space == nullptr)
        return nullptr;
    // The core and textures are stored as plain pointers. The space has no effect until
    // SetSolutionSpaces attaches it to a system.
    space->m_Core = core;
    for (int i = 0; i < 4; ++i)
        space->m_Textures[i] = textures[i];
    space->m_SolveType = solveType;
    return space;
}

void MultithreadCpuUpdateManager::FreeSolutionSpaces(SolutionSpace** spaces, int32_t count)
{
    FlushAndWait();
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int32_t i = 0; i < count; ++i)
    {
        if (spaces[i] == nullptr)
            continue;
        // Only systems held by the manager are searched. A system outside it must be detached by
        // its owner before its space is freed.
        for (auto& entry : m_Systems)
            if (entry.second->m_SolutionSpace == spaces[i])
                BaseSystem::SetSolutionSpaces(*entry.second, nullptr);
        spaces[i]->~SolutionSpace();
        Geo::GeoAlignedFree(spaces[i], "SolutionSpace");
    }
}

ProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int32_t, const void* positions, int32_t, float* output,
                                                        size_t outputBytes)
{
    // A null output is accepted when its size is zero, which gives a set without probes.
    if (core == nullptr || (outputBytes > 0 && output == nullptr))
        return nullptr;
    return NewKitObject<ProbeSet>("ProbeSet", core, positions, output, outputBytes);
}

bool MultithreadCpuUpdateManager::AddProbeSetToUpdateManager(ProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    FlushAndWait();
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ProbeSets.emplace(probeSet->GetId(), probeSet).second;
}

void MultithreadCpuUpdateManager::RemoveProbeSetFromUpdateManager(const Geo::GeoGuid& id)
{
    FlushAndWait();
    ProbeSet* probeSet = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_ProbeSets.find(id);
        if (it == m_ProbeSets.end())
            return;
        probeSet = it->second;
        m_ProbeSets.erase(it);
    }
    probeSet->Release();
}

bool MultithreadCpuUpdateManager::IsProbeSetInUpdateManager(const Geo::GeoGuid& id) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ProbeSets.count(id) != 0;
}

int32_t MultithreadCpuUpdateManager::GetProbeSetOutputVersion(const Geo::GeoGuid& id) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto it = m_ProbeSets.find(id);
    return it != m_ProbeSets.end() ? it->second->GetOutputVersion() : 0;
}

void MultithreadCpuUpdateManager::SetEnvironment(const Geo::GeoGuid& id, int32_t, const float* values, size_t count)
{
    // Copied on the calling thread, so the caller may reuse its values as soon as this returns.
    // The count is in floats, four per texel.
    std::vector<float> copy(values, values + count);
    // No lock is taken because the map is read and changed by commands alone, and these run one
    // after another.
    EnqueueCommand([this, id, copy = std::move(copy)]() mutable { m_Environments[id] = std::move(copy); });
}

void MultithreadCpuUpdateManager::ClearEnvironment(const Geo::GeoGuid& id)
{
    // Objects that still name this environment get black from the next solve on.
    EnqueueCommand([this, id] { m_Environments.erase(id); });
}

void MultithreadCpuUpdateManager::SetUpdateManagerSettings(const UpdateManagerSettings& settings)
{
    EnqueueCommand([this, settings] {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Settings = settings;
    });
}

void MultithreadCpuUpdateManager::InputChanged()
{
    // Raises a counter and queues no solve; Update has to be called for new output.
    EnqueueCommand([this] {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_InputChanges;
    });
}

int64_t MultithreadCpuUpdateManager::GetCommandCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_CommandCount;
}

UpdateManagerSettings MultithreadCpuUpdateManager::GetUpdateManagerSettings() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Settings;
}

int64_t MultithreadCpuUpdateManager::GetInputChangedCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_InputChanges;
}

void MultithreadCpuUpdateManager::SetSystemEnvironment(const Geo::GeoGuid& object, const Geo::GeoGuid& environment)
{
    EnqueueCommand([this, object, environment] {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The identifier is looked up in both maps and ignored where absent. The environment
        // itself need not exist yet, since it is resolved during the solve.
        auto system = m_Systems.find(object);
        if (system != m_Systems.end())
            system->second->m_EnvironmentId = environment;
        auto probeSet = m_ProbeSets.find(object);
        if (probeSet != m_ProbeSets.end())
            probeSet->second->m_EnvironmentId = environment;
    });
}

void MultithreadCpuUpdateManager::SetSystemAlbedo(const Geo::GeoGuid& id, const SystemAlbedoData& albedo)
{
    // The contents are copied now, so the caller may change its buffers right after the call. A
    // missing buffer counts as black.
    const AlbedoBuffer albedoCopy = albedo.m_AlbedoBuffer != nullptr ? *albedo.m_AlbedoBuffer : AlbedoBuffer();
    const EmissiveBuffer emissionCopy = albedo.m_EmissiveBuffer != nullptr ? *albedo.m_EmissiveBuffer : EmissiveBuffer();
    EnqueueCommand([this, id, albedoCopy, emissionCopy] {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto system = m_Systems.find(id);
        if (system == m_Systems.end())
            return;
        system->second->m_Albedo = albedoCopy;
        system->second->m_Emission = emissionCopy;
        // Records a solve as owed; Solve takes one off, but Update must still be called to run it.
        ++system->second->m_PendingSolves;
    });
}

void MultithreadCpuUpdateManager::AddLight(const LightRecord& light)
{
    EnqueueCommand([this, light] {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Adding a light under an existing key replaces the earlier record, which is also how a
        // light is changed.
        m_Lights[std::make_pair(light.m_Key, light.m_KeyHigh)] = light;
    });
}

void MultithreadCpuUpdateManager::RemoveLight(uint64_t key, uint64_t keyHigh)
{
    EnqueueCommand([this, key, keyHigh] {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lights.erase(std::make_pair(key, keyHigh));
    });
}

size_t MultithreadCpuUpdateManager::GetLightCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Lights.size();
}

void MultithreadCpuUpdateManager::CopyInputLightingBuffer(const CopyInputLightingBufferInfo& info)
{
    if (info.m_Buffer == nullptr)
        return;
    *info.m_Buffer = nullptr;
    // The command keeps the address in m_Buffer, not its target, so the caller's pointer variable
    // must stay valid until the queue has passed this command.
    EnqueueCommand([this, info] {
        CpuSystem* system = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            auto it = m_Systems.find(info.m_SystemId);
            system = it != m_Systems.end() ? it->second : nullptr;
        }
        if (system == nullptr || system->m_InputPointCount <= 0)
            return;
        const size_t points = size_t(system->m_InputPointCount);
        // Ten input points take 10 * 4 * 4 = 160 bytes.
        float* buffer = static_cast<float*>(Geo::GeoAlignedMalloc(points * kInputLightingFloats * sizeof(float), 16, "inputBuffer"));
        if (buffer == nullptr)
            return;
        for (size_t point = 0; point < points; ++point)
        {
            float* lighting = buffer + point * kInputLightingFloats;
            for (int k = 0; k < 3; ++k)
                lighting[k] = system->m_InputLighting[k];
            lighting[3] = 0.0f;
        }
        *info.m_Buffer = buffer;
    });
}

void MultithreadCpuUpdateManager::Solve()
{
    // Runs on the update thread; the object maps change only under the lock, from the main
    // thread, after waiting for the queued work, so they hold still while the solve runs.
    std::vector<CpuSystem*> systems;
    std::vector<ProbeSet*> probeSets;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& entry : m_Systems)
            systems.push_back(entry.second);
        for (auto& entry : m_ProbeSets)
            probeSets.push_back(entry.second);
    }
    // Each environment is averaged once before the phases start; the worker threads then only read
    // this map and need no lock.
    std::map<Geo::GeoGuid, std::array<float, 3>> means;
    for (const auto& environment : m_Environments)
    {
        std::array<float, 3> mean = {0.0f, 0.0f, 0.0f};
        // Incomplete trailing texels are dropped: 10 floats count as 2 texels.
        const size_t texels = environment.second.size() / 4;
        double sums[3] = {0.0, 0.0, 0.0};
        for (size_t i = 0; i < texels; ++i)
            for (int k = 0; k < 3; ++k)
                sums[k] += environment.second[i * 4 + k];
        for (int k = 0; k < 3; ++k)
            mean[k] = texels > 0 ? float(sums[k] / double(texels)) : 0.0f;
        means[environment.first] = mean;
    }
    float lightSum[3] = {0.0f, 0.0f, 0.0f};
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const auto& light : m_Lights)
            for (int k = 0; k < 3; ++k)
                lightSum[k] += light.second.m_Colour[k] * light.second.m_Intensity / kPi;
    }
    // An unknown or cleared environment counts as black.
    auto environmentOf = [&means](const Geo::GeoGuid& id) {
        auto it = means.find(id);
        return it != means.end() ? it->second : std::array<float, 3>{0.0f, 0.0f, 0.0f};
    };
    // Without a group the same tasks run one after another on this thread, with a single task per
    // phase.
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    const int32_t threads = group != nullptr ? std::max(group->GetNumThreads(), 1) : 1;
    PhaseWorker input(systems.size(), threads, [&](size_t i) {
        for (int k = 0; k < 3; ++k)
            systems[i]->m_InputLighting[k] = lightSum[k];
    });
    // Needs the input phase's result. With environment 0.5, albedo 0.4 and input lighting 0.1, a
    // channel becomes 0.5 * 0.4 + 0.1 = 0.3.
    PhaseWorker solvers(systems.size(), threads, [&](size_t i) {
        CpuSystem& system = *systems[i];
        const std::array<float, 3> environment = environmentOf(system.m_EnvironmentId);
        for (int k = 0; k < 3; ++k)
            system.m_Solved[k] = environment[k] * system.m_Albedo.m_Albedo[k] + system.m_InputLighting[k];
        // Without a current solution space there is nowhere to write, so nothing is marked
        // pending.
        system.m_OutputPending = system.GetCurrentSolutionSpace() != nullptr;
    });
    PhaseWorker probes(probeSets.size(), threads, [&](size_t i) {
        ProbeSet& probeSet = *probeSets[i];
        const std::array<float, 3> environment = environmentOf(probeSet.m_EnvironmentId);
        for (size_t probe = 0; probe < probeSet.m_ProbeCount; ++probe)
        {
            float* sh = probeSet.m_Output + probe * kProbeFloats;
            // Clears all 27 floats, after which the first coefficient of each channel, at 0, 9 and
            // 18, takes the environment's mean.
            memset(sh, 0, kProbeBytes);
            for (int k = 0; k < 3; ++k)
                sh[k * 9] = environment[k];
        }
        // Raised after the coefficients are written, so a reader that sees the new version does
        // not find the previous solve's values.
        ++probeSet.m_OutputVersion;
    });
    // Solvers must come after input lighting, whose result they read.
    PhaseWorker* phases[3] = {&input, &solvers, &probes};
    for (int phase = 0; phase < 3; ++phase)
    {
        // The tasks and the captured variables are local to this function, so the solve relies on
        // Execute returning only once its tasks have finished.
        std::vector<TaskProcessor> tasks;
        for (int32_t t = 0; t < threads; ++t)
            tasks.push_back(TaskProcessor{phases[phase], m_Properties.m_Limiter, t});
        if (group != nullptr)
            group->Execute(tasks.data(), kPhases[phase]);
        else
            for (const TaskProcessor& task : tasks)
                RunTask(task);
    }
    for (CpuSystem* system : systems)
    {
        int32_t pending = system->m_PendingSolves.load();
        // Takes one off unless the count is already 0, so extra solves do not drive it negative.
        // If another thread adds to it in between, the exchange fails, reloads the value and tries
        // again.
        while (pending > 0 && !system->m_PendingSolves.compare_exchange_weak(pending, pending - 1))
        {
        }
        // Output is written after all phases, by this thread alone, so texture updaters are not
        // called from the worker threads here.
        system->OnOutputRefresh();
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    // Counted last, so a solve included in GetSolveCount has already refreshed its outputs.
    ++m_Solves;
}
}
