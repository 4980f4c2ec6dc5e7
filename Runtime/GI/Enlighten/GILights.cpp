/*
 * Turns light components and raw scene-light records into keyed records, collects them in sets and
 * finds what differs between two sets. A scene light gets its key and payload in one call, while a
 * component gets them from GILightKey and MakeLightRecordFromLight, which both read the graphics
 * settings' light flags when called. Sets put off sorting and removing duplicates until they are
 * next read, so reading can reorder the list and is not const. DiffLightSets relies on that order
 * to walk two sets in a single pass, and it compares keys only, never payloads.
 */
#include "Runtime/GI/Enlighten/GILights.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GI/GIHelpers.h"
#include "Runtime/Math/ColorSpaceConversion.h"

namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;

// Sorting, searching and the merge in DiffLightSets all depend on this one order, so they must
// keep sharing it.
bool KeyLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

// The graphics settings' light flags (both off without settings).
void LightFlags(uint8_t& linearIntensity, uint8_t& colorTemperature)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    linearIntensity = settings != nullptr && settings->GetLightsUseLinearIntensity() ? 1 : 0;
    colorTemperature = settings != nullptr && settings->GetLightsUseColorTemperature() ? 1 : 0;
}

// The world matrix as the hashes see it: a directional light's translation does not count.
Matrix4x4f HashedMatrix(const SharedLightData& light)
{
    Matrix4x4f matrix = light.m_WorldMatrix;
    if (light.m_Type == kLightDirectional)
    {
        // Elements 12 to 14 hold the translation and 15 the homogeneous 1.
        matrix[12] = 0.0f;
        matrix[13] = 0.0f;
        matrix[14] = 0.0f;
        matrix[15] = 1.0f;
    }
    return matrix;
}

// Packs values back to back without padding, so the hash depends on the order and size of what is
// put in. Types with padding of their own would bring undefined bytes into it.
class ByteStream
{
public:
    template<typename T>
    void Put(const T& value)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

float ReadFloat(const uint8_t* bytes, size_t offset)
{
    float value;
    // Copying the bytes avoids reading a float through a pointer that may not be aligned for it.
    memcpy(&value, bytes + offset, sizeof(value));
    return value;
}
}

void GILightSet::Clear()
{
    m_Records.clear();
    m_Unsorted = false;
    m_HashStale = true;
}

void GILightSet::Append(const GILightRecord& record)
{
    m_Records.push_back(record);
    m_Unsorted = true;
    m_HashStale = true;
}

void GILightSet::Sort()
{
    if (!m_Unsorted)
        return;
    // The sort must be stable: equal keys keep their order of appending, and unique then keeps the
    // first. Appending K2 (a), K1, K2 (b) leaves K1, K2 (a).
    std::stable_sort(m_Records.begin(), m_Records.end(), [](const GILightRecord& a, const GILightRecord& b) { return KeyLess(a.key, b.key); });
    m_Records.erase(std::unique(m_Records.begin(), m_Records.end(), [](const GILightRecord& a, const GILightRecord& b) { return a.key == b.key; }),
                    m_Records.end());
    m_Unsorted = false;
}

// The returned pointer leads into the record list, so it is valid only until the set is next
// changed or re-sorted.
const GILightRecord* GILightSet::Find(const Hash128& key)
{
    Sort();
    auto it = std::lower_bound(
        m_Records.begin(), m_Records.end(), key, [](const GILightRecord& record, const Hash128& k) { return KeyLess(record.key, k); });
    return it != m_Records.end() && it->key == key ? &*it : nullptr;
}

const std::vector<GILightRecord>& GILightSet::GetRecords()
{
    Sort();
    return m_Records;
}

Hash128 GILightSet::GetContentHash()
{
    // Sorting first makes the hash independent of the order in which records were appended. An
    // empty set hashes to the default value, so two empty sets agree.
    Sort();
    if (m_HashStale)
    {
        m_Hash = Hash128();
        for (const GILightRecord& record : m_Records)
            HashBytesInto(&record.key, sizeof(record.key), m_Hash);
        m_HashStale = false;
    }
    return m_Hash;
}

void GILightSet::Erase(const std::vector<Hash128>& keys)
{
    Sort();
    std::vector<size_t> indices;
    for (const Hash128& key : keys)
    {
        const GILightRecord* record = Find(key);
        // The list does not change during this loop, so the indices stay valid together. Keys that
        // are not in the set are skipped.
        if (record != nullptr)
            indices.push_back(size_t(record - m_Records.data()));
    }
    std::sort(indices.begin(), indices.end());
    // A key given twice yields the same index twice, which would erase a second, unrelated record.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    // From the highest index down, the last record moves into the erased one's place.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
    {
        m_Records[*it] = m_Records.back();
        m_Records.pop_back();
    }
    // The moved records break the key order, so the next read has to sort again.
    m_Unsorted = true;
    m_HashStale = true;
}

Hash128 GILightKey(const SharedLightData& light)
{
    uint8_t linearIntensity = 0;
    uint8_t colorTemperature = 0;
    LightFlags(linearIntensity, colorTemperature);
    ByteStream stream;
    stream.Put(light.m_Type);
    stream.Put(QuantizedMatrixHash(HashedMatrix(light)));
    stream.Put(light.GetRange());
    stream.Put(light.m_SpotAngle);
    stream.Put(light.m_FinalColor);
    stream.Put(light.m_BounceIntensity);
    stream.Put(light.m_Shadows.m_Type);
    stream.Put(light.m_ColorTemperature);
    stream.Put(linearIntensity);
    stream.Put(colorTemperature);
    // These zeros never vary, but they are part of the hashed bytes: removing them would change
    // the key of every light.
    stream.Put(int32_t(0));
    stream.Put(int32_t(0));
    stream.Put(int64_t(0));
    Hash128 key = ComputeHash128(stream.Bytes().data(), stream.Bytes().size());
    const int32_t baking[2] = {light.m_BakingOutput.probeOcclusionLightIndex, light.m_BakingOutput.occlusionMaskChannel};
    Hash128 bakingHash;
    HashBytesInto(&baking[0], sizeof(int32_t), bakingHash);
    HashBytesInto(&baking[1], sizeof(int32_t), bakingHash);
    // The baking output is hashed apart and then folded in, so a change to it alone also gives a
    // new key.
    HashBytesInto(&bakingHash, sizeof(bakingHash), key);
    return key;
}

void MakeLightRecordFromLight(GILightPayload& payload, const SharedLightData& light)
{
    // The reset matters because some fields are set only for certain types: a point light's
    // direction and the cone angles of lights other than spots stay zero.
    payload = GILightPayload();
    payload.type = light.m_Type;
    const Vector3f position = light.GetWorldPosition();
    payload.position[0] = position.x;
    payload.position[1] = position.y;
    payload.position[2] = position.z;
    if (light.m_Type != kLightPoint)
    {
        const Vector3f direction = light.GetWorldForward();
        payload.direction[0] = direction.x;
        payload.direction[1] = direction.y;
        payload.direction[2] = direction.z;
    }
    uint8_t linearIntensity = 0;
    uint8_t colorTemperature = 0;
    LightFlags(linearIntensity, colorTemperature);
    const float bounce = light.m_BounceIntensity;
    if (linearIntensity != 0)
    {
        payload.colour[0] = light.m_FinalColor.r * bounce;
        payload.colour[1] = light.m_FinalColor.g * bounce;
        payload.colour[2] = light.m_FinalColor.b * bounce;
        payload.colour[3] = light.m_FinalColor.a * bounce;
    }
    else
    {
        const float intensity = light.m_Intensity;
        // The product is converted as a whole, because the curve is not linear: intensity 1, red 1
        // and bounce 0.5 give about 0.21, while scaling after the conversion would give 0.5. Alpha
        // is not converted.
        payload.colour[0] = GammaToLinearSpace(intensity * light.m_Color.r * bounce);
        payload.colour[1] = GammaToLinearSpace(intensity * light.m_Color.g * bounce);
        payload.colour[2] = GammaToLinearSpace(intensity * light.m_Color.b * bounce);
        payload.colour[3] = intensity * light.m_Color.a * bounce;
    }
    payload.range = light.GetRange();
    if (light.m_Type == kLightSpot)
    {
        // The angle is stored in degrees: 60 / 360 * 2 pi is about 1.047 radians.
        payload.coneAngle = light.m_SpotAngle / 360.0f * kTwoPi;
        payload.innerConeAngle = GetDefaultInnerSpotAngle(light.m_SpotAngle) / 360.0f * kTwoPi;
    }
    payload.shape = 0;
    payload.falloffType = 3;
}

// Fields are read at fixed offsets up to byte 87, so the caller must pass at least 88 bytes. A
// return of false leaves the record untouched.
bool MakeLightRecordFromSceneLight(GILightRecord& record, const uint8_t* sceneLight)
{
    const float indirectIntensity = ReadFloat(sceneLight, 32);
    const int8_t typeByte = int8_t(sceneLight[84]);
    if (indirectIntensity == 0.0f || typeByte < 0 || typeByte > 3)
        return false;
    // The scene record numbers its types differently: byte 0 becomes directional, 1 point, 2 spot
    // and 3 rectangle area.
    static const int32_t kTypes[4] = {1, 2, 0, 3};
    GILightPayload& payload = record.payload;
    payload = GILightPayload();
    payload.type = kTypes[typeByte];
    for (int i = 0; i < 3; ++i)
        payload.position[i] = ReadFloat(sceneLight, 52 + 4 * size_t(i));
    const float x = ReadFloat(sceneLight, 36);
    const float y = ReadFloat(sceneLight, 40);
    const float z = ReadFloat(sceneLight, 44);
    const float w = ReadFloat(sceneLight, 48);
    // This is the forward axis (0, 0, 1) turned by the quaternion x, y, z, w, which must be of
    // unit length. The identity gives (0, 0, 1), and 90 degrees about y (y and w about 0.707)
    // gives (1, 0, 0).
    payload.direction[0] = 2.0f * (x * z + y * w);
    payload.direction[1] = 2.0f * (y * z - x * w);
    payload.direction[2] = 1.0f - 2.0f * (x * x + y * y);
    for (int i = 0; i < 3; ++i)
        payload.colour[i] = ReadFloat(sceneLight, 20 + 4 * size_t(i)) * indirectIntensity;
    payload.colour[3] = 1.0f;
    memcpy(&payload.range, sceneLight + 64, 4);
    memcpy(&payload.coneAngle, sceneLight + 68, 4);
    memcpy(&payload.innerConeAngle, sceneLight + 72, 4);
    memcpy(&payload.shape, sceneLight + 76, 4);
    payload.falloffType = sceneLight[87];
    // The key covers bytes 4 to 87, which hold all the fields read above. A change in the first
    // four bytes alone gives no new key.
    record.key = ComputeHash128(sceneLight + 4, 84);
    return true;
}

// Covers the same fields in the same order as the first part of GILightKey but leaves out the
// baking output, so a change there alters the key and not this hash.
Hash128 LightChangeHash(const SharedLightData& light)
{
    Hash128 running;
    HashBytesInto(&light.m_Type, sizeof(light.m_Type), running);
    const Hash128 matrix = QuantizedMatrixHash(HashedMatrix(light));
    HashBytesInto(&matrix, sizeof(matrix), running);
    const float range = light.GetRange();
    HashBytesInto(&range, sizeof(range), running);
    HashBytesInto(&light.m_SpotAngle, sizeof(light.m_SpotAngle), running);
    // The light's runtime colour: its colour times intensity.
    HashBytesInto(&light.m_FinalColor, sizeof(light.m_FinalColor), running);
    HashBytesInto(&light.m_BounceIntensity, sizeof(light.m_BounceIntensity), running);
    HashBytesInto(&light.m_Shadows.m_Type, sizeof(light.m_Shadows.m_Type), running);
    HashBytesInto(&light.m_ColorTemperature, sizeof(light.m_ColorTemperature), running);
    uint8_t flags[2] = {0, 0};
    LightFlags(flags[0], flags[1]);
    HashBytesInto(&flags[0], 1, running);
    HashBytesInto(&flags[1], 1, running);
    const int32_t zero4 = 0;
    const int64_t zero8 = 0;
    HashBytesInto(&zero4, 4, running);
    HashBytesInto(&zero4, 4, running);
    HashBytesInto(&zero8, 8, running);
    return running;
}

size_t DiffLightSets(GILightSet& current, GILightSet& next, std::vector<GILightRecord>& added, std::vector<GILightRecord>& removed)
{
    added.clear();
    removed.clear();
    // Getting the hashes also sorts both sets and drops their duplicates, which the merge below
    // needs.
    if (current.GetContentHash() == next.GetContentHash())
        return 0;
    const std::vector<GILightRecord>& a = current.GetRecords();
    const std::vector<GILightRecord>& b = next.GetRecords();
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size())
    {
        // The smaller key is missing from the other set. With current keys 1, 3 and next keys 2,
        // 3, key 1 is removed, 2 is added and 3 advances both sides. The end tests come first so
        // that neither list is read past its end.
        if (j == b.size() || (i < a.size() && KeyLess(a[i].key, b[j].key)))
            removed.push_back(a[i++]);
        else if (i == a.size() || KeyLess(b[j].key, a[i].key))
            added.push_back(b[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    // A light whose key changed counts twice, once as removed and once as added.
    return added.size() + removed.size();
}
