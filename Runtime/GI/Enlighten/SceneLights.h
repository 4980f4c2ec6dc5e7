#pragma once
// The lights realtime GI is told about, as scripts present them: the collector listens to the
// light manager, follows the lights' transforms, converts the lights that changed into light
// records through the managed Lightmapping.RequestLights (a script may replace how lights are
// presented), keeps one record per light, and hands the whole set with its content hash out.
// Main thread.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Hash128.h"

// The managed light record (88 bytes): the light's instance ID at 0, its mode byte at 85.
struct LightDataGI
{
    uint8_t bytes[88];

    int32_t GetInstanceID() const;
    uint8_t GetMode() const { return bytes[85]; }
    // The hash of bytes 4 to 87 (the instance ID does not count).
    Hash128 GetRecordHash() const;
};
static_assert(sizeof(LightDataGI) == 88, "the managed light record is 88 bytes");

class SceneLights final : public LightManager::LightListener
{
public:
    // Registers the change system "<name>.m_TCSHandle" for the change kinds 0x107.
    SceneLights(const char* name, bool realtimeOnly);
    ~SceneLights() override;
    SceneLights(const SceneLights&) = delete;
    SceneLights& operator=(const SceneLights&) = delete;

    void OnLightAdded(Light& light) override;
    void OnLightRemoved(Light& light) override;
    void OnLightChanged(Light& light) override;

    // Converts the lights whose transforms changed; a conversion that throws is logged, one whose
    // managed array cannot be made is skipped (reported once), and their lights are tried again
    // at the next update.
    void Update();
    // The records by the mode filter (realtime only: modes other than 1, 2 and 3; otherwise
    // modes other than 0 and 3): inserted, replaced when their record hash changed, removed.
    void ApplyRecords(const LightDataGI* records, size_t count);
    // The light set and its hash: empty and zero when realtime GI is off; the all-ones hash
    // for an empty set.
    const std::vector<LightDataGI>& GetLights(Hash128& hash, bool realtimeEnabled);
    size_t GetLightCount() const { return m_Lights.size(); }
    int32_t GetChangeSystem() const { return m_ChangeSystem; }

private:
    bool Keeps(uint8_t mode) const;

    int32_t m_ChangeSystem = -1;
    std::map<int32_t, LightDataGI> m_Lights;
    std::vector<LightDataGI> m_LightSet;
    Hash128 m_SetHash;
    bool m_Dirty = true;
    bool m_RealtimeOnly;
    std::vector<LightDataGI> m_NoLights;
};
