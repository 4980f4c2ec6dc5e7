/*
 * Steps marked winds towards the current global wind and gives the others only the new time.
 * Update fetches the global wind first, since both lists use it, then walks the local winds and
 * the tree records, clearing each dirty mark as it steps. Local winds belong to their callers and
 * are held by address, while tree records are built in the manager's own pool and destroyed here.
 * The constructor also hashes two property layouts, so shader property names must be usable before
 * a manager is made.
 */
#include "Modules/Terrain/Public/SpeedTreeWindManager.h"
#include <algorithm>
#include <iterator>
#include "Runtime/BaseClasses/IWind.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The property names of the wind vectors, in the order of TreeWind's outputs.
const char* const kWindVectorNames[TreeWind::kOutputCount] = {
    "_ST_WindVector",
    "_ST_WindGlobal",
    "_ST_WindBranch",
    "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",
    "_ST_WindBranchAnchor",
    "_ST_WindBranchAdherences",
    "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple",
    "_ST_WindLeaf1Tumble",
    "_ST_WindLeaf1Twitch",
    "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble",
    "_ST_WindLeaf2Twitch",
    "_ST_WindFrondRipple",
};
// Indices into kWindVectorNames, here 0, 1 and 6, so the names must stay in the order of
// TreeWind's outputs.
constexpr int32_t kReducedLayoutVectors[] = {TreeWind::kWindVector, TreeWind::kWindGlobal, TreeWind::kWindBranchAdherences};

// The hash of a sheet holding "_WindEnabled" and the given wind vectors, all zero.
uint32_t ZeroLayoutHash(const int32_t* vectors, size_t count)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(FastPropertyName("_WindEnabled").index, 0, 0.0f);
    for (size_t i = 0; i < count; ++i)
        sheet.SetVector(FastPropertyName(kWindVectorNames[vectors[i]]).index, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
    return sheet.ComputeHash();
}

// Compares addresses, not contents. Returns end() when the wind is not listed, so callers test for
// that before using the entry.
SpeedTreeWindManager::LocalWind* FindLocalWind(dynamic_array<SpeedTreeWindManager::LocalWind>& winds, const TreeWind& wind)
{
    return std::find_if(winds.begin(), winds.end(), [&](const SpeedTreeWindManager::LocalWind& entry) { return entry.wind == &wind; });
}

// Starts the move towards wind (its length the strength), or towards strength 0 in the current
// target direction for a wind of length 1e-6 or less; then steps it to time.
void SteerAndAdvance(TreeWind& tree, const Vector3f& wind, double time)
{
    // A wind of (3, 0, 4) gives strength 5 and direction (0.6, 0, 0.8). The 1e-6 limit keeps the
    // division away from zero lengths, and a calm tree keeps its heading while its strength falls.
    const float length = Magnitude(wind);
    if (length <= 1e-6f)
        tree.SetDirectionAndStrength(tree.targetDirection, 0.0f);
    else
        tree.SetDirectionAndStrength(wind / length, length);
    // Comes after the new targets are set, because those moves start at the wind's last recorded
    // time.
    tree.Advance(true, time);
}
}

SpeedTreeWindManager::SpeedTreeWindManager()
    : m_Pool(kMemTerrain, false, "SpeedTreeLocalWind", kTreeWindRecordSize, 32 * 1024)
    , m_LocalWinds(kMemTerrain)
    , m_TreeInstanceWinds(kMemTerrain)
{
    int32_t full[TreeWind::kOutputCount];
    for (int32_t i = 0; i < TreeWind::kOutputCount; ++i)
        full[i] = i;
    m_FullLayoutHash = ZeroLayoutHash(full, std::size(full));
    m_ReducedLayoutHash = ZeroLayoutHash(kReducedLayoutVectors, std::size(kReducedLayoutVectors));
}

SpeedTreeWindManager::~SpeedTreeWindManager()
{
    // The records were built by placement new, so their destructors are run by hand before the
    // pool takes the memory back.
    for (TreeInstanceWind* record : m_TreeInstanceWinds)
        record->~TreeInstanceWind();
    m_TreeInstanceWinds.clear();
    m_LocalWinds.clear();
    m_Pool.DeallocateAll();
}

void SpeedTreeWindManager::Update(double time)
{
    IWind* windZones = GetIWind();
    // Compares with the previous update's time, not the argument; the starting values -1 and 0
    // make the first update query. Three updates at time 1 query twice: the third finds both times
    // at 1 and keeps the wind.
    if (m_LastGlobalQueryTime != m_CurrentTime)
    {
        m_GlobalWind = windZones != nullptr ? windZones->ComputeWindVector(AABB::zero, IWind::kGlobalWind) : kVector3Zero;
        m_LastGlobalQueryTime = m_CurrentTime;
    }
    for (LocalWind& entry : m_LocalWinds)
    {
        if (entry.dirty)
        {
            SteerAndAdvance(*entry.wind, m_GlobalWind, time);
            entry.dirty = false;
        }
        else
            entry.wind->SetTime(time);
    }
    for (TreeInstanceWind* record : m_TreeInstanceWinds)
    {
        if (record->dirty)
        {
            // The bounds are read at each step, so a change to them counts from the next dirty
            // update.
            const Vector3f local = windZones != nullptr ? windZones->ComputeWindVector(record->bounds, IWind::kLocalWind) : kVector3Zero;
            SteerAndAdvance(record->wind, m_GlobalWind + local, time);
            record->dirty = false;
        }
        else
            record->wind.SetTime(time);
    }
    m_CurrentTime = time;
}

void SpeedTreeWindManager::AddLocalWind(TreeWind& wind)
{
    // Adding a listed wind again changes nothing, not even its dirty mark.
    if (FindLocalWind(m_LocalWinds, wind) == m_LocalWinds.end())
        m_LocalWinds.push_back({&wind, false});
}

void SpeedTreeWindManager::RemoveLocalWind(TreeWind& wind)
{
    LocalWind* entry = FindLocalWind(m_LocalWinds, wind);
    if (entry != m_LocalWinds.end())
        m_LocalWinds.erase(entry);
}

void SpeedTreeWindManager::SetLocalWindDirty(TreeWind& wind)
{
    LocalWind* entry = FindLocalWind(m_LocalWinds, wind);
    if (entry != m_LocalWinds.end())
        entry->dirty = true;
}

SpeedTreeWindManager::TreeInstanceWind* SpeedTreeWindManager::CreateTreeInstanceWind(const AABB& bounds)
{
    void* memory = m_Pool.Allocate();
    if (memory == nullptr)
        return nullptr;
    TreeInstanceWind* record = new (memory) TreeInstanceWind();
    record->bounds = bounds;
    m_TreeInstanceWinds.push_back(record);
    return record;
}

void SpeedTreeWindManager::DestroyTreeInstanceWind(TreeInstanceWind* record)
{
    // The search uses only the pointer's value, so null or an unlisted record is ignored without
    // being read.
    TreeInstanceWind** entry = std::find(m_TreeInstanceWinds.begin(), m_TreeInstanceWinds.end(), record);
    if (entry == m_TreeInstanceWinds.end())
        return;
    m_TreeInstanceWinds.erase(entry);
    record->~TreeInstanceWind();
    m_Pool.Deallocate(record);
}
