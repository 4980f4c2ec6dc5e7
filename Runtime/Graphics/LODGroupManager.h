#pragma once
// Levels of detail: one compact record per LOD group, and per camera which levels of each group
// are active and how far a cross-fade between two of them has come, packed into the fade value
// render nodes carry. Groups are described to the manager; there is no LOD group component.
// The process has one manager (created at start-up, destroyed at shut-down); it follows the
// moves and scalings of its groups' transforms through two transform-change systems. Main thread.
#include <cstdint>
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;
class Transform;

constexpr int32_t kMaximumLODLevels = 8;

// What the manager reads of a LOD group.
struct LODGroupDescription
{
    enum FadeMode : int32_t
    {
        kFadeNone = 0,
        kFadeCrossFade = 1,
        // Earlier levels blend continuously; only the last level (or the last two) cross-fade.
        kFadeLastLevels = 2,
    };
    struct Level
    {
        float screenRelativeTransitionHeight = 0.0f;
        float fadeTransitionWidth = 0.0f;
        dynamic_array<InstanceID> renderers;
    };

    InstanceID instanceID = kInstanceIDNone;
    uint32_t managerIndex = 0;
    // The ID of the manager holding the group (0 = none).
    uint32_t managerID = 0;
    Vector3f localReferencePoint{0.0f, 0.0f, 0.0f};
    float size = 1.0f;
    int32_t fadeMode = kFadeNone;
    bool animateCrossFading = false;
    bool lastLODIsBillboard = false;
    dynamic_array<Level> levels;
    // The transform whose space the reference point and size are in (none: world space).
    Transform* transform = nullptr;
    // The renderers of the levels that point back at the group; a renderer torn down leaves it.
    dynamic_array<Renderer*> renderers;
};

// Fade words of a record's levels.
constexpr uint32_t kLODFadeContinuous = 0x80000000u;
constexpr uint32_t kLODFadeAnimated = 0x80000001u;
constexpr uint32_t kLODFadeAnimatedFromPrevious = 0x80000003u;

struct LODGroupRecord
{
    Vector3f referencePoint{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float cullDistance = 0.0f;
    uint32_t levelCount = 0;
    float distances[kMaximumLODLevels] = {};
    uint32_t fadeWords[kMaximumLODLevels] = {};
    const LODGroupDescription* group = nullptr;
    uint8_t forcedMask = 0;
};

struct CameraLODParameters
{
    bool orthographic = false;
    Vector3f position{0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
};

struct CameraLODResults
{
    InstanceID camera = kInstanceIDNone;
    double lastUpdateTime = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // Taken from the unit's pool of manager IDs; also the LOD data set the camera's selection of
    // this manager's groups goes into.
    uint32_t GetManagerID() const { return m_ManagerID; }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    uint32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(uint32_t level) { m_MaximumLODLevel = level; }
    float GetFadeDuration() const { return m_FadeDuration; }

    // A new record at the end for the group: its index becomes the group's manager index, every
    // camera's results grow to match, the group's transform reports its moves and scalings, the
    // renderers its levels list point back at it, and the record is built from the transform.
    // The group must stay where it is until it is removed.
    uint32_t AddGroup(LODGroupDescription& group);
    // The group's record goes (the last record takes its index) and its renderers leave it.
    void RemoveGroup(LODGroupDescription& group);
    uint32_t GetGroupCount() const { return uint32_t(m_Records.size()); }
    LODGroupRecord& GetRecord(uint32_t index) { return m_Records[index]; }

    // Rebuilds one record; an eighth cross-fading level with renderers logs that fading it out
    // is disabled.
    void UpdateGroup(uint32_t index, const LODGroupDescription& group, const Vector3f& worldReferencePoint, float worldSize);

    // Brings the records of groups whose transforms moved, turned or scaled up to date: a move
    // or turn changes only the world reference point; a scaling rebuilds the record.
    void UpdateDirtyGroups();

    // The camera's results, recomputed unless they were computed less than 1 ms before now
    // (seconds since start-up); deltaTime is the scaled frame time.
    const CameraLODResults& ComputeCameraLODs(InstanceID camera, const CameraLODParameters& parameters, float deltaTime, double now);
    // Drops the results of cameras that computed none for longer than the fade duration.
    void RemoveStaleCameras(double now);
    void RemoveCamera(InstanceID camera);
    int32_t GetCameraCount() const { return int32_t(m_Cameras.size()); }

    // Bit i set when level i of the group lists the renderer.
    static uint8_t GetRendererLODMask(const LODGroupDescription& group, InstanceID renderer);
    // The packed fade: the low 16 bits the node's fade, bits 16-23 its fade flags.
    static uint32_t CalculateLODFade(uint8_t rendererMask, uint8_t activeMask, float fade);

    // The transform-change systems the groups' transforms report to (-1 while not registered).
    static int32_t GetPositionRotationSystem();
    static int32_t GetScaleSystem();

private:
    void UpdateGroupFromTransform(uint32_t index);
    void SetTransformInterest(const LODGroupDescription& group, bool interested) const;
    void SelectLOD(const LODGroupRecord& record, uint32_t startLevel, uint32_t bit, uint8_t& mask, float& fade, float distance, float step) const;

    uint32_t m_ManagerID;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias;
    uint32_t m_MaximumLODLevel;
    float m_FadeDuration;
    dynamic_array<CameraLODResults> m_Cameras;
};

// The process's manager; null before start-up and after shut-down.
LODGroupManager* GetLODGroupManagerPtr();
// How many LOD group managers exist (the manager IDs taken).
uint32_t GetLODGroupManagerCount();
