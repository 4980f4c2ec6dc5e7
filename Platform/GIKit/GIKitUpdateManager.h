#pragma once
// The GI kit's update manager: it owns the kit's systems and probe sets, takes commands from the
// engine's main thread, runs them on an update thread of its own, and splits each solve across
// the thread group it is given (phases "Enlighten Input Lighting", "Enlighten Solvers",
// "Enlighten Dynamic Object Interpolation"). The stand-in's solver is deterministic and has no
// visibility: a system's irradiance is the mean environment colour times the system's albedo
// plus the sum of its lights' colour times intensity over pi; a probe set's probes get the mean
// environment colour in SH band 0. Output is written through each system's texture updaters.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include "Platform/GIKit/GIKit.h"

namespace Enlighten
{
// The update manager's properties (80 bytes), copied by the manager.
struct UpdateManagerProperties
{
    uint64_t m_Reserved = 0;
    int32_t m_IrradianceOutputFormat = 6;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_SolveType = 0;
    int32_t m_FieldAfterSolveType = 4;
    int32_t m_NextField = 0;
    void* m_StatsProfile = nullptr;
    IThreadGroup* m_ThreadGroup = nullptr;
    ILimiter* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    uint64_t m_WorkerThreadAffinity = ~uint64_t(0);
    int32_t m_InputLightingPrecisionHint = 0;
    uint8_t m_UseEntireProbeSetSolver = 0;
    uint8_t m_UseProbeSetLod = 0;
};
static_assert(sizeof(UpdateManagerProperties) == 80, "the properties record is 80 bytes");

// The format codes of the outputs: 11 shared-exponent floats (RGB9e5), 3 RGBM of range 5 for
// irradiance and plain 8-bit values for directionality.
constexpr int32_t kFormatCodeRGB9E5 = 11;
constexpr int32_t kFormatCodeRGBA8 = 3;
constexpr int32_t kFormatTable[7] = {0, 12, 3, 12, 10, 11, 3};

// The output of one system: the textures its outputs are written to, and the core it is for.
struct SolutionSpace
{
    const RadSystemCore* m_Core = nullptr;
    IGpuTexture* m_Textures[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_SolveType = 0;
};

// The stand-in's albedo buffer: the system's mean albedo.
struct AlbedoBuffer
{
    float m_Albedo[3] = {0.0f, 0.0f, 0.0f};
};
struct EmissiveBuffer
{
    float m_Emission[3] = {0.0f, 0.0f, 0.0f};
};
struct SystemAlbedoData
{
    void* m_First;
    void* m_Second;
    AlbedoBuffer* m_AlbedoBuffer;
    EmissiveBuffer* m_EmissiveBuffer;
    void* m_Fifth;
    uint8_t m_Flag;
};

// The update manager's settings: the scales the solve takes, and values the kit keeps as given.
struct UpdateManagerSettings
{
    int32_t m_State = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 0.9f;
    float m_ThirdScale = 1.0f;
    float m_Fourth = 0.0625f;
    float m_Fifth = 1.0f;
    float m_Sixth = 0.0f;
    uint8_t m_Flags = 0x3c;
};

// A realtime light as the solver sees it: its key (two halves), its kind (0 spot, 1 point, 2
// directional), where it is and its bounce colour. The stand-in solver has no visibility, so only
// the colour and intensity count; the falloff table stays the sender's and must outlive the
// command.
struct LightRecord
{
    uint64_t m_Key = 0;
    uint64_t m_KeyHigh = 0;
    int32_t m_Kind = 1;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_Direction[3] = {0.0f, 0.0f, 0.0f};
    float m_Colour[3] = {0.0f, 0.0f, 0.0f};
    float m_Intensity = 0.0f;
    float m_Range = 0.0f;
    float m_ConeAngle = 0.0f;
    float m_InnerConeAngle = 0.0f;
    uint32_t m_Shape = 0;
    const float* m_FalloffTable = nullptr;
};

// The copy of a system's input lighting the engine asks for: the kit allocates a buffer of one
// input lighting value (four floats: red, green, blue and one unused) per input point of the
// system's workspace through the allocation hook with the text "inputBuffer", and stores its
// address in *m_Buffer; the caller frees it with that text. The pointer stays null when the
// manager holds no system of that identifier, its workspace has no points or the allocation fails.
struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_SystemId;
    void** m_Buffer = nullptr;
};
constexpr size_t kInputLightingFloats = 4;

class BaseSystem
{
public:
    BaseSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);
    BaseSystem(const BaseSystem&) = delete;
    BaseSystem& operator=(const BaseSystem&) = delete;
    virtual ~BaseSystem();
    // Destroys the system and frees it through the allocation hook.
    virtual void Release();
    // Called on the update thread after a solve: the engine's system lets the kit write the
    // output of its current solution space when it is pending.
    virtual void OnOutputRefresh();

    const Geo::GeoGuid& GetId() const { return m_Id; }
    // Attaches one solution space (the system's only one); textures whose updater does not take
    // the required format code are refused with "SetGpuTexture: incompatible texture format".
    static void SetSolutionSpaces(BaseSystem& system, SolutionSpace* space);
    SolutionSpace* GetCurrentSolutionSpace() const { return m_CurrentSolutionSpace >= 0 ? m_SolutionSpace : nullptr; }
    int32_t GetCurrentSolutionSpaceIndex() const { return m_CurrentSolutionSpace; }
    bool IsOutputPending(const SolutionSpace* space) const { return space != nullptr && space == m_SolutionSpace && m_OutputPending; }
    // Writes the solved value into every texel of the outputs through their updaters.
    void WriteOutput(SolutionSpace* space);
    bool WasOutputWritten(int32_t output) const { return output >= 0 && output < 2 && m_OutputWritten[output]; }
    // Solves asked for and not yet run (the main thread asks, the update thread counts down).
    void RequestSolves(int32_t count) { m_PendingSolves.fetch_add(count); }
    int32_t GetPendingSolveCount() const { return m_PendingSolves.load(); }
    std::atomic<int32_t> m_PendingSolves{0};
    Geo::GeoGuid m_EnvironmentId;
    AlbedoBuffer m_Albedo;
    EmissiveBuffer m_Emission;
    int32_t m_RequiredIrradianceCode = kFormatCodeRGBA8;

private:
    friend class MultithreadCpuUpdateManager;
    Geo::GeoGuid m_Id;
    int32_t m_InputPointCount = 0;
    // The light arriving at the system's input points, from the input-lighting phase of the last
    // solve: without visibility every point receives the same.
    float m_InputLighting[3] = {0.0f, 0.0f, 0.0f};
    SolutionSpace* m_SolutionSpace = nullptr;
    int32_t m_CurrentSolutionSpace = -1;
    float m_Solved[3] = {0.0f, 0.0f, 0.0f};
    bool m_OutputPending = false;
    // Read by the main thread while the update thread may write them.
    std::atomic<bool> m_OutputWritten[2] = {false, false};
};

class CpuSystem : public BaseSystem
{
public:
    CpuSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility, int32_t inputLightingPrecision);
};

class ProbeSet
{
public:
    ProbeSet(const RadProbeSetCore* core, const void* positions, float* output, size_t outputBytes);
    void Release();
    const Geo::GeoGuid& GetId() const { return m_Id; }
    // Counts the solves that wrote the probe set's output.
    int32_t GetOutputVersion() const { return m_OutputVersion.load(); }
    Geo::GeoGuid m_EnvironmentId;

private:
    friend class MultithreadCpuUpdateManager;
    Geo::GeoGuid m_Id;
    std::atomic<int32_t> m_OutputVersion{0};
    float* m_Output;
    size_t m_ProbeCount;
};

class MultithreadCpuUpdateManager
{
public:
    // Copies the properties and starts the update thread, which starts the thread group.
    MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void* unused);
    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;
    virtual ~MultithreadCpuUpdateManager();
    virtual void Release();
    // Makes the system object the manager keeps (the engine's manager makes its own kind).
    virtual CpuSystem* CreateSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);

    // Queues one solve of every system and probe set; returns without waiting.
    virtual void Update();
    // Waits until every queued command and solve has run.
    void FlushAndWait();
    // Ends the update thread (after the queued work); the thread group's workers stop with it.
    void Stop();
    bool IsUpdateInProgress() const;
    void FlushCommands(int32_t) {}

    CpuSystem* AllocateSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility, int32_t flags);
    bool AddSystemToUpdateManager(CpuSystem* system);
    void RemoveSystemFromUpdateManager(const Geo::GeoGuid& id);
    bool IsSystemInUpdateManager(const Geo::GeoGuid& id) const;
    SolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const textures[4], int32_t solveType);
    // Frees the spaces; a system that still holds one of them holds none afterwards.
    void FreeSolutionSpaces(SolutionSpace** spaces, int32_t count);

    ProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int32_t, const void* positions, int32_t, float* output, size_t outputBytes);
    bool AddProbeSetToUpdateManager(ProbeSet* probeSet);
    void RemoveProbeSetFromUpdateManager(const Geo::GeoGuid& id);
    bool IsProbeSetInUpdateManager(const Geo::GeoGuid& id) const;
    // The output version of the probe set in the manager; 0 for one it does not hold.
    int32_t GetProbeSetOutputVersion(const Geo::GeoGuid& id) const;

    // Commands, run in order on the update thread.
    void SetEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* values, size_t count);
    void ClearEnvironment(const Geo::GeoGuid& id);
    void SetUpdateManagerSettings(const UpdateManagerSettings& settings);
    // The lighting input changed; the next solve runs on the new input.
    void InputChanged();
    void SetSystemEnvironment(const Geo::GeoGuid& object, const Geo::GeoGuid& environment);
    void SetSystemAlbedo(const Geo::GeoGuid& system, const SystemAlbedoData& albedo);
    void AddLight(const LightRecord& light);
    // Queues the copy of a system's input lighting (after the queued solves); the buffer is
    // there once FlushAndWait returns.
    void CopyInputLightingBuffer(const CopyInputLightingBufferInfo& info);
    void RemoveLight(uint64_t key, uint64_t keyHigh = 0);
    // The lights the solver has (on the update thread's side, after the queued commands).
    size_t GetLightCount() const;
    void EnqueueCommand(std::function<void()> command);

    const UpdateManagerProperties& GetProperties() const { return m_Properties; }
    // Solves run so far (on the update thread).
    int64_t GetSolveCount() const;
    // Commands queued so far (solves included).
    int64_t GetCommandCount() const;
    UpdateManagerSettings GetUpdateManagerSettings() const;
    int64_t GetInputChangedCount() const;

private:
    // How long the update thread stays awake for the next command once the queue is empty: a
    // frame's solve queued within it starts without waking the thread through the kernel.
    static constexpr std::chrono::microseconds kAwakeAfterIdle{200};

    void ThreadMain();
    void Solve();
    // Returns when a command is queued or kAwakeAfterIdle has passed; takes no lock.
    void AwaitCommandBriefly() const;

    UpdateManagerProperties m_Properties;
    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Commands;
    // Whether m_Commands holds any; written under m_Lock, read without it by the waiting thread.
    std::atomic<bool> m_HasCommands{false};
    bool m_Running = false;
    bool m_Busy = false;
    bool m_Quit = false;
    int64_t m_Solves = 0;
    int64_t m_CommandCount = 0;
    int64_t m_InputChanges = 0;
    UpdateManagerSettings m_Settings;
    std::thread m_Thread;
    // Owned by the update thread once added.
    std::map<Geo::GeoGuid, CpuSystem*> m_Systems;
    std::map<Geo::GeoGuid, ProbeSet*> m_ProbeSets;
    std::map<Geo::GeoGuid, std::vector<float>> m_Environments;
    std::map<std::pair<uint64_t, uint64_t>, LightRecord> m_Lights;
};

// The dynamic material workspace of a system: the stand-in keeps the system's current mean albedo
// and emission in it; the albedo and emissive buffers are updated from it.
struct DynamicMaterialWorkspace
{
    float m_Albedo[3] = {0.0f, 0.0f, 0.0f};
    float m_Emission[3] = {0.0f, 0.0f, 0.0f};
    // The dynamic emissive instance and its colour, once one was made dynamic.
    Geo::GeoGuid m_DynamicInstance = Geo::GeoGuid::Invalid();
    bool m_HasDynamicEmission = false;
    float m_DynamicEmission[3] = {0.0f, 0.0f, 0.0f};
};
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);
void UpdateAlbedoBuffer(const DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materialData, AlbedoBuffer& buffer);
void UpdateEmissiveBuffer(const DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materialData, EmissiveBuffer& buffer);

// The stand-in's albedo: the mean of the albedo texels (8-bit RGBA, width x height), as fractions.
void InitialiseAlbedoBufferFromTexture(const uint8_t* texels, int32_t width, int32_t height, DynamicMaterialWorkspace& workspace);

// A texture the buffer initialisers read: its texels, size and row pitch in bytes.
struct InputTextureParameters
{
    const void* m_Pixels;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Pitch;
};
// The buffers rebuilt from textures: albedo from 8-bit RGBA texels, emission from texels of four
// half floats (the stand-in keeps each texture's mean colour, in the workspace and the buffer; a
// renderer's dynamic emissive colour replaces the emission texture's mean). Nonzero on success;
// 0 for missing texels, a size below 1 or a pitch shorter than a row.
int32_t InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materialData,
                                          const InputTextureParameters* texture, int32_t mode, AlbedoBuffer* buffer);
int32_t InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materialData,
                                            const InputTextureParameters* texture, int32_t mode, EmissiveBuffer* buffer);
// The bytes of the lookup workspace the two material operations below need.
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& materialData);
// Marks the instance's emission dynamic, then sets its linear colour; nonzero on success (0 without
// a lookup workspace, or for a colour of an instance not made dynamic).
int32_t InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materialData,
                                            const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh, const Geo::GeoGuid& material, void* lookup);
int32_t SetMaterialEmissiveColour(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materialData,
                                  const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh, const Geo::GeoGuid& material, const float colour[4],
                                  void* lookup);

// The texel encodings of the output codes (test and engine readers decode with them).
uint32_t EncodeRGB9E5(float r, float g, float b);
void DecodeRGB9E5(uint32_t packed, float rgb[3]);
uint32_t EncodeRGBM(float r, float g, float b);
}
