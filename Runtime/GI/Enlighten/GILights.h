#pragma once
// The lights the realtime GI kit is told about: each light becomes a record under a 128-bit key
// that changes whenever anything the kit needs of the light changes, so a changed light leaves
// the kit under its old key and comes back under its new one. Light components and the records
// scripts supply through the scene lights both end up in one set, which is compared with the set
// the kit has.
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/Hash128.h"

struct SharedLightData;

// What the kit's light command is built from (64 bytes).
struct GILightPayload
{
    // The engine's light type: 0 spot, 1 directional, 2 point, 3 rectangle area, 4 disc area.
    int32_t type = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    // The world direction the light points in; zero for point lights.
    float direction[3] = {0.0f, 0.0f, 0.0f};
    // The bounce colour, linear.
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float range = 0.0f;
    // Radians; 0 for lights other than spot lights.
    float coneAngle = 0.0f;
    float innerConeAngle = 0.0f;
    uint32_t shape = 0;
    int32_t falloffType = 0;
};
static_assert(sizeof(GILightPayload) == 64, "the light payload is 64 bytes");

struct GILightRecord
{
    Hash128 key;
    GILightPayload payload;
};

// Records unique by key, kept sorted on demand (the first of equal keys stays), with a content
// hash over the keys in order.
class GILightSet
{
public:
    void Clear();
    // Appends; the set is sorted again at its next read.
    void Append(const GILightRecord& record);
    const GILightRecord* Find(const Hash128& key);
    const std::vector<GILightRecord>& GetRecords();
    Hash128 GetContentHash();
    size_t size() const { return m_Records.size(); }
    bool empty() const { return m_Records.empty(); }
    // Erases the records of the keys.
    void Erase(const std::vector<Hash128>& keys);

private:
    void Sort();

    std::vector<GILightRecord> m_Records;
    bool m_Unsorted = false;
    bool m_HashStale = true;
    Hash128 m_Hash;
};

// The key of a light component: its GI content hash (type, quantised world matrix without a
// directional light's translation, range, spot angle, render colour, bounce intensity, shadow
// type, colour temperature and the graphics settings' two light flags), then its baking output.
Hash128 GILightKey(const SharedLightData& light);
// The kit's view of a light component: its colour scaled by the bounce intensity (converted to
// linear unless the lights use linear intensity), cone angles in radians, falloff type 3.
void MakeLightRecordFromLight(GILightPayload& payload, const SharedLightData& light);
// A scene-lights record (88 bytes); false when it gives no light for the kit (zero indirect
// intensity, or a type byte outside 0..3).
bool MakeLightRecordFromSceneLight(GILightRecord& record, const uint8_t* sceneLight);
// The change hash of a light for the scene lights: it stays when a directional light only moves.
Hash128 LightChangeHash(const SharedLightData& light);

// Keys only in the new set go to added, records only in the current set to removed; nothing when
// the content hashes agree. Returns the number of differences.
size_t DiffLightSets(GILightSet& current, GILightSet& next, std::vector<GILightRecord>& added, std::vector<GILightRecord>& removed);
