/*
 * Chooses which levels of detail each camera shows for every registered group and how far a
 * cross-fade between two levels has come. m_Records holds one entry per group, and each camera's
 * masks and fades are parallel arrays under the same index, so AddGroup and RemoveGroup must
 * change all of them together. UpdateDirtyGroups refreshes records from changed transforms and
 * should run before ComputeCameraLODs, which otherwise selects with old positions and sizes.
 * SelectLOD reads the previous mask and fade back as the state of a running animation, and
 * CalculateLODFade packs the result for one renderer.
 */
#include "Runtime/Graphics/LODGroupManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/IDGenerator.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

// Movement and scale are tracked by separate systems because a move changes just the reference
// point, while a scale also changes the switch distances.
constexpr uint32_t kPositionRotationKinds = TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation;
constexpr uint32_t kScaleKinds = TransformChangeDispatch::kScale;

// The managers' IDs; it outlives the process's manager (it is cleaned up after order 1).
RuntimeStatic<IDGenerator> s_ManagerIDs(kMemRenderer, 16, "Rendering", "LODGroupManagerIDs");
LODGroupManager* s_Manager = nullptr;
// A negative handle means not registered; SetTransformInterest skips such a system and
// UpdateDirtyGroups returns at once.
int32_t s_PositionRotationSystem = -1;
int32_t s_ScaleSystem = -1;

// Registers the systems before creating the manager, so a group added to it finds valid handles
// for its transform interest.
void CreateLODGroupManager(void*)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    s_PositionRotationSystem = dispatch.RegisterSystem("kSystemLODGroupPositionRotation", kPositionRotationKinds);
    s_ScaleSystem = dispatch.RegisterSystem("kSystemLODGroupScale", kScaleKinds);
    s_Manager = VZ_NEW(LODGroupManager, kMemRenderer)();
}

// Runs in the reverse order: the manager goes first, while the systems are still registered.
void DestroyLODGroupManager(void*)
{
    VZ_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dispatch.UnregisterSystem(s_PositionRotationSystem);
    dispatch.UnregisterSystem(s_ScaleSystem);
}

StaticInitCleanupRegistration s_Registration(&CreateLODGroupManager, &DestroyLODGroupManager, 1);

// A strict order by hierarchy address, then index. The sorts in UpdateDirtyGroups and the search
// in Contains must share it, or the search misses entries.
bool TransformAccessLess(const TransformAccess& a, const TransformAccess& b)
{
    return a.hierarchy != b.hierarchy ? a.hierarchy < b.hierarchy : a.index < b.index;
}

bool Contains(const dynamic_array<TransformAccess>& sorted, const TransformAccess& access)
{
    return std::binary_search(sorted.begin(), sorted.end(), access, &TransformAccessLess);
}

// The last level holds one mesh renderer and the group says it is a billboard.
bool LastLevelIsBillboard(const LODGroupDescription& group)
{
    if (!group.lastLODIsBillboard || group.levels.empty())
        return false;
    const LODGroupDescription::Level& last = group.levels.back();
    if (last.renderers.size() != 1)
        return false;
    return dynamic_cast<MeshRenderer*>(FindRegisteredObject(last.renderers[0])) != nullptr;
}

// Each pass clears the lowest set bit, so the mask 6 goes to 4 and then 0, giving 2.
int PopCount(uint8_t bits)
{
    int count = 0;
    for (; bits != 0; bits &= uint8_t(bits - 1))
        ++count;
    return count;
}

// Expects a fade from 0 to 1 and truncates: 0.25 gives 16383, and 1 gives 65535.
uint32_t PackFade(float fade)
{
    return uint32_t(fade * 65535.0f) & 0xFFFFu;
}

// One step of an animated cross-fade into the level of bit; false when the current mask is
// none of the states it moves from.
bool StepAnimatedFade(uint32_t bit, uint32_t flags, float step, uint8_t& mask, float& fade)
{
    if (step <= 0.0f)
        return false;
    // Bit 2 of the flags selects a fade from the level before; without it the fade comes from the
    // level after. While two bits are set, fade is the share of the lower one. With bit = 2 and a
    // step of 0.25, a mask of 1 becomes 3 with fade 1, then fade runs 0.75, 0.5, 0.25, and the
    // fifth call ends with mask 2.
    if (flags & 2u)
    {
        const uint32_t both = bit | (bit >> 1);
        if (mask == (bit >> 1))
        {
            mask = uint8_t(both);
            fade = 1.0f;
            return true;
        }
        if (mask == both)
        {
            fade -= step;
            if (fade <= 0.0f)
                mask = uint8_t(bit), fade = 0.0f;
            return true;
        }
        return false;
    }
    // Level 7 has no level after it. Its shifted bit would truncate to 0 in the 8-bit mask and
    // match an empty one.
    if (bit == 0x80u)
        return false;
    const uint32_t both = bit | (bit << 1);
    if (mask == uint8_t(bit << 1))
    {
        mask = uint8_t(both);
        fade = 0.0f;
        return true;
    }
    if (mask == both)
    {
        fade += step;
        if (fade >= 1.0f)
            mask = uint8_t(bit), fade = 0.0f;
        return true;
    }
    return false;
}
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return s_Manager;
}

uint32_t GetLODGroupManagerCount()
{
    // Asks without creating the generator, so a count taken before any manager exists is 0.
    const IDGenerator* ids = s_ManagerIDs.GetIfCreated();
    return ids != nullptr ? ids->GetTakenCount() : 0;
}

int32_t LODGroupManager::GetPositionRotationSystem()
{
    return s_PositionRotationSystem;
}

int32_t LODGroupManager::GetScaleSystem()
{
    return s_ScaleSystem;
}

LODGroupManager::LODGroupManager()
    : m_ManagerID(s_ManagerIDs->AllocateIndex())
    , m_LODBias(1.0f)
    , m_MaximumLODLevel(0)
    , m_FadeDuration(0.5f)
{
    // Record 0 stands for "no group".
    m_Records.push_back(LODGroupRecord());
}

LODGroupManager::~LODGroupManager()
{
    if (IDGenerator* ids = s_ManagerIDs.GetIfCreated())
        ids->Free(m_ManagerID);
}

// Appends a record and returns its index. The record keeps the group's address, so the group must
// stay in place until RemoveGroup.
uint32_t LODGroupManager::AddGroup(LODGroupDescription& group)
{
    const uint32_t index = uint32_t(m_Records.size());
    m_Records.push_back(LODGroupRecord());
    // Every camera's arrays grow with the records; ComputeCameraLODs indexes them by record
    // without checking their size.
    for (CameraLODResults& results : m_Cameras)
    {
        results.masks.push_back(0);
        results.fades.push_back(0.0f);
    }
    // Set before the renderers are attached, because they take their index from the group.
    group.managerIndex = index;
    group.managerID = m_ManagerID;
    m_Records[index].group = &group;
    SetTransformInterest(group, true);
    for (const LODGroupDescription::Level& level : group.levels)
        for (InstanceID id : level.renderers)
            if (Renderer* renderer = dynamic_cast<Renderer*>(FindRegisteredObject(id)))
                renderer->SetLODGroup(&group);
    UpdateGroupFromTransform(index);
    return index;
}

// Removes by moving the last record into the gap. With 5 records, removing index 2 moves record 4
// there and renumbers its group. Index 0, an index out of range or a record belonging to another
// group returns early, so removing a group twice does nothing the second time.
void LODGroupManager::RemoveGroup(LODGroupDescription& group)
{
    const uint32_t index = group.managerIndex;
    if (index == 0 || index >= m_Records.size() || m_Records[index].group != &group)
        return;
    const uint32_t last = uint32_t(m_Records.size() - 1);
    m_Records[index] = m_Records[last];
    m_Records.pop_back();
    // The camera state moves along with the record, so a fade in progress for the moved group
    // carries on.
    for (CameraLODResults& results : m_Cameras)
    {
        results.masks[index] = results.masks[last];
        results.fades[index] = results.fades[last];
        results.masks.pop_back();
        results.fades.pop_back();
    }
    if (index != last)
    {
        // The group that took the index: its renderers' scene nodes carry the new index.
        LODGroupDescription& moved = *const_cast<LODGroupDescription*>(m_Records[index].group);
        moved.managerIndex = index;
        for (Renderer* renderer : moved.renderers)
            renderer->SetLODGroup(&moved);
    }
    // Another group on the same transform keeps its interest.
    bool shared = false;
    // The removed group's record is already gone here, so a match can come only from another
    // group.
    for (uint32_t i = 1; i < m_Records.size(); ++i)
        shared |= m_Records[i].group->transform == group.transform;
    if (!shared)
        SetTransformInterest(group, false);
    // Relies on SetLODGroup(nullptr) taking the renderer out of this list; the loop ends when the
    // list is empty.
    while (!group.renderers.empty())
        group.renderers.back()->SetLODGroup(nullptr);
    group.managerIndex = 0;
    group.managerID = 0;
}

void LODGroupManager::SetTransformInterest(const LODGroupDescription& group, bool interested) const
{
    if (group.transform == nullptr)
        return;
    const TransformAccess access = group.transform->GetTransformAccess();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (int32_t system : {s_PositionRotationSystem, s_ScaleSystem})
        if (system >= 0)
            dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), system, interested);
}

// Recomputes the whole record in world space. Size grows with the largest absolute axis scale: a
// scale of (1, -3, 2) turns size 2 into 6. Without a transform the local values serve as world
// values.
void LODGroupManager::UpdateGroupFromTransform(uint32_t index)
{
    const LODGroupDescription& group = *m_Records[index].group;
    if (group.transform == nullptr)
    {
        UpdateGroup(index, group, group.localReferencePoint, group.size);
        return;
    }
    const Vector3f scale = group.transform->GetWorldScaleLossy();
    const float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    UpdateGroup(index, group, group.transform->TransformPoint(group.localReferencePoint), group.size * largest);
}

void LODGroupManager::UpdateDirtyGroups()
{
    if (s_PositionRotationSystem < 0 || s_ScaleSystem < 0)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dynamic_array<TransformAccess> moved(kMemTempAlloc);
    dynamic_array<TransformAccess> scaled(kMemTempAlloc);
    // Reading a list also clears it, so both are fetched before the early return and must be used
    // up in this call.
    dispatch.GetAndClearChangedTransforms(s_PositionRotationSystem, moved);
    dispatch.GetAndClearChangedTransforms(s_ScaleSystem, scaled);
    if (moved.empty() && scaled.empty())
        return;
    std::sort(moved.begin(), moved.end(), &TransformAccessLess);
    std::sort(scaled.begin(), scaled.end(), &TransformAccessLess);
    for (uint32_t index = 1; index < m_Records.size(); ++index)
    {
        LODGroupRecord& record = m_Records[index];
        Transform* transform = record.group->transform;
        if (transform == nullptr)
            continue;
        const TransformAccess access = transform->GetTransformAccessNoSync();
        // A scaling rebuilds the whole record, reference point included.
        if (Contains(scaled, access))
            UpdateGroupFromTransform(index);
        else if (Contains(moved, access))
            record.referencePoint = transform->TransformPoint(record.group->localReferencePoint);
    }
}

// Converts each level's screen height into a switch distance, size / height, and chooses its fade
// word. Size 2 with heights 0.5 and 0.1 gives distances 4 and 20, and a cull distance of 20.
// Levels beyond kMaximumLODLevels are ignored.
void LODGroupManager::UpdateGroup(uint32_t index, const LODGroupDescription& group, const Vector3f& worldReferencePoint, float worldSize)
{
    if (index == 0 || index >= m_Records.size())
        return;
    LODGroupRecord& record = m_Records[index];
    const uint32_t count = uint32_t(std::min<size_t>(group.levels.size(), kMaximumLODLevels));
    record.referencePoint = worldReferencePoint;
    record.size = worldSize;
    record.levelCount = count;
    record.group = &group;
    float cullDistance = 0.0f;
    int32_t threshold = 0;
    // Levels before the threshold fade continuously and those from it onward cross-fade. Four
    // levels give a threshold of 2 with a billboard at the end, else 3. In the other modes it
    // stays 0.
    if (group.fadeMode == LODGroupDescription::kFadeLastLevels)
        threshold = LastLevelIsBillboard(group) ? std::max<int32_t>(int32_t(count), 2) - 2 : int32_t(count) - 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const LODGroupDescription::Level& level = group.levels[i];
        const float distance = worldSize / level.screenRelativeTransitionHeight;
        record.distances[i] = distance;
        cullDistance = std::max(cullDistance, distance);
        record.fadeWords[i] = 0;
        // A group of almost no size keeps its distances but gets no fade, so its levels switch at
        // once.
        if (std::fabs(worldSize) <= 1e-6f)
            continue;
        if (int32_t(i) >= threshold && group.fadeMode != LODGroupDescription::kFadeNone)
        {
            // Level 0 is never above the threshold, so it never gets the from-previous word, which
            // would need a level before it.
            if (group.animateCrossFading)
                record.fadeWords[i] = int32_t(i) > threshold ? kLODFadeAnimatedFromPrevious : kLODFadeAnimated;
            else if (level.fadeTransitionWidth > 1e-5f)
            {
                const float previous = i == 0 ? 1.0f : group.levels[i - 1].screenRelativeTransitionHeight;
                const float height = level.screenRelativeTransitionHeight;
                // The width of the fade zone in distance units, ending at the switch distance.
                // Size 3, height 0.25, previous height 0.5 and transition width 0.5 give 12 - 3 /
                // 0.375 = 4. The float's bits are stored in the word, and SelectLOD turns them
                // back.
                const float width = std::max(0.0f, distance - worldSize / (height + level.fadeTransitionWidth * (previous - height)));
                uint32_t word;
                std::memcpy(&word, &width, sizeof(word));
                record.fadeWords[i] = word;
            }
            // Level 7 owns the last bit of the mask, so no bit is left for a culled state to fade
            // into.
            if (i >= 7)
            {
                if (!level.renderers.empty())
                    VZ_REPORT_OBJECT(kModeWarning, group.instanceID, "Cross-fading from LOD%d to Culled is disabled.", int32_t(i));
                break;
            }
        }
        else if (int32_t(i) < threshold && group.fadeMode == LODGroupDescription::kFadeLastLevels)
            record.fadeWords[i] = kLODFadeContinuous;
    }
    record.cullDistance = cullDistance;
}

// Updates mask and fade in place: on entry they hold the camera's last result, which the animated
// fades continue from. The bit passed in must be the one for startLevel, as both advance together.
void LODGroupManager::SelectLOD(const LODGroupRecord& record, uint32_t startLevel, uint32_t bit, uint8_t& mask, float& fade, float distance,
                                float step) const
{
    // A forced mask wins over distance, culling and any running fade.
    if (record.forcedMask != 0)
    {
        mask = record.forcedMask;
        fade = 0.0f;
        return;
    }
    const uint32_t count = record.levelCount;
    if (startLevel >= count || distance >= record.cullDistance)
    {
        // An animated last level fades out into an extra bit just past the levels. With 3 levels
        // that bit is 8: mask 4 becomes 12 with fade 1, then ends at 8, which matches no level.
        // Eight levels leave no room for it, so the mask goes straight to 0.
        if (count > 0 && count < kMaximumLODLevels && (record.fadeWords[count - 1] & ~2u) == kLODFadeAnimated)
        {
            const uint32_t culled = 1u << count;
            const uint8_t both = uint8_t(culled | (culled >> 1));
            if (step > 0.0f && mask == uint8_t(culled >> 1))
            {
                mask = both;
                fade = 1.0f;
                return;
            }
            if (step > 0.0f && mask == both)
            {
                fade -= step;
                if (fade > 0.0f)
                    return;
            }
            mask = uint8_t(culled);
        }
        else
            mask = 0;
        fade = 0.0f;
        return;
    }
    for (uint32_t i = startLevel; i < count; ++i, bit <<= 1)
    {
        const float levelDistance = record.distances[i];
        // A NaN distance fails this test for each level and leaves the loop with nothing selected.
        if (!(distance < levelDistance))
            continue;
        const uint32_t word = record.fadeWords[i];
        if (word == kLODFadeContinuous)
        {
            // Fade rises from 0 to 1 across the level's range: at distance 10 between 4 and 20 it
            // is 0.375. Level 0 measures from the group's size instead of a previous distance.
            const float previous = i == 0 ? record.size : record.distances[i - 1];
            mask = uint8_t(bit);
            fade = std::max(distance - previous, 0.0f) / (levelDistance - previous);
        }
        else if (word == kLODFadeAnimated || word == kLODFadeAnimatedFromPrevious)
        {
            // False also covers a fade that has finished or has no state to start from; the level
            // is then shown alone.
            if (!StepAnimatedFade(bit, word, step, mask, fade))
                mask = uint8_t(bit), fade = 0.0f;
        }
        else if (word != 0)
        {
            float width;
            std::memcpy(&width, &word, sizeof(width));
            // Within the zone before the switch distance both levels are active. With width 4 and
            // a switch at 12, distance 11 gives a fade of 0.25 for the nearer level.
            if (width > levelDistance - distance)
            {
                mask = uint8_t(bit | (bit << 1));
                fade = (levelDistance - distance) / width;
            }
            else
                mask = uint8_t(bit), fade = 0.0f;
        }
        else
            mask = uint8_t(bit), fade = 0.0f;
        return;
    }
    mask = 0;
    fade = 0.0f;
}

// Returns a reference into m_Cameras. Removing a camera swaps entries, so the reference must not
// be held across such a call.
const CameraLODResults& LODGroupManager::ComputeCameraLODs(InstanceID camera, const CameraLODParameters& parameters, float deltaTime, double now)
{
    CameraLODResults* results = nullptr;
    for (CameraLODResults& entry : m_Cameras)
        if (entry.camera == camera)
            results = &entry;
    if (results == nullptr)
    {
        m_Cameras.push_back(CameraLODResults());
        results = &m_Cameras.back();
        results->camera = camera;
        // A time before zero makes the first call compute at once, and the empty masks match no
        // fade state, so a new camera starts without a transition.
        results->lastUpdateTime = -1.0;
        results->masks.resize_initialized(m_Records.size(), uint8_t(0));
        results->fades.resize_initialized(m_Records.size(), 0.0f);
    }
    const double since = now - results->lastUpdateTime;
    // A repeated call within a millisecond returns the stored result, so animated fades do not
    // advance twice. A clock that has gone backwards gives a negative value and recomputes.
    if (since >= 0.0 && since <= 0.001)
        return *results;
    results->lastUpdateTime = now;
    const float f = parameters.orthographic ? parameters.orthographicSize : std::tan(parameters.fieldOfView / 360.0f * 2.0f * kPi * 0.5f);
    // The scaled distance equals size / screen height at a switch. A 60 degree field of view gives
    // k of about 1.155, and a bias of 2 halves it, so detailed levels last twice as far. An
    // orthographic view uses k alone, as distance does not matter there.
    const float k = 2.0f * f / m_LODBias;
    const float step = deltaTime / m_FadeDuration;
    // Capped at 7 to stay within the mask; the start level itself is not capped, so SelectLOD
    // still treats a group with too few levels as culled.
    const uint32_t firstBit = 1u << std::min<uint32_t>(m_MaximumLODLevel, 7);
    for (uint32_t g = 1; g < m_Records.size(); ++g)
    {
        const LODGroupRecord& record = m_Records[g];
        float distance = k;
        if (!parameters.orthographic)
        {
            const Vector3f d = record.referencePoint - parameters.position;
            distance = std::sqrt(k * k * SqrMagnitude(d));
        }
        SelectLOD(record, m_MaximumLODLevel, firstBit, results->masks[g], results->fades[g], distance, step);
    }
    return *results;
}

// Drops cameras not computed for longer than the fade duration. After a swap the index stays put,
// because the entry moved into it has yet to be checked.
void LODGroupManager::RemoveStaleCameras(double now)
{
    for (size_t i = 0; i < m_Cameras.size();)
    {
        if (now - m_Cameras[i].lastUpdateTime > double(m_FadeDuration))
        {
            std::swap(m_Cameras[i], m_Cameras.back());
            m_Cameras.pop_back();
        }
        else
            ++i;
    }
}

// Stops at the first match, since ComputeCameraLODs adds an entry only when the camera has none.
// An unknown camera changes nothing.
void LODGroupManager::RemoveCamera(InstanceID camera)
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
        if (m_Cameras[i].camera == camera)
        {
            std::swap(m_Cameras[i], m_Cameras.back());
            m_Cameras.pop_back();
            return;
        }
}

// Sets one bit for each level that lists the renderer: one listed in levels 0 and 1 gives 3, and
// one listed nowhere gives 0.
uint8_t LODGroupManager::GetRendererLODMask(const LODGroupDescription& group, InstanceID renderer)
{
    uint8_t mask = 0;
    for (size_t i = 0; i < group.levels.size() && i < size_t(kMaximumLODLevels); ++i)
        for (InstanceID id : group.levels[i].renderers)
            if (id == renderer)
                mask |= uint8_t(1u << i);
    return mask;
}

// Packs the fade into the low 16 bits with mode flags above them; 0 means no fade. Any count of
// active levels other than one or two gives 0.
uint32_t LODGroupManager::CalculateLODFade(uint8_t rendererMask, uint8_t activeMask, float fade)
{
    const int active = PopCount(activeMask);
    if (active == 2)
    {
        // A renderer present in both active levels stays fully drawn instead of fading against
        // itself.
        if ((activeMask & ~rendererMask) == 0)
            return 0;
        // Keeps the fade away from 0, 0.5 and 1; exactly 0.5 becomes 0.499.
        const float clamped = fade <= 0.5f ? std::clamp(fade, 0.001f, 0.499f) : std::clamp(fade, 0.501f, 0.999f);
        // Tells the two sides of the fade apart. For active mask 3 and fade 0.25, a renderer of
        // level 1 alone gets 0x33FFF and one of level 0 alone 0x23FFF.
        const uint32_t flags = ((rendererMask >> 1) & activeMask) != 0 ? 0x30000u : 0x20000u;
        return flags | PackFade(clamped);
    }
    if (active == 1)
        return (fade != 0.0f ? 1u << 16 : 0u) | PackFade(fade);
    return 0;
}
