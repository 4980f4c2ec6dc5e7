/*
 * Checks the hashes and keys computed for engine lights, the conversion of raw scene-light bytes
 * into kit records, and the sets that hold those records. The first test moves and recolours live
 * SharedLightData objects and compares hashes taken before and after. The conversion tests fill an
 * 88-byte record by offset and read back the payload, while the set tests append records and look
 * at count, content hash and differences. The record's key ties these together: it decides what is
 * a duplicate and what a difference reports.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GI/Enlighten/GILights.h"

namespace
{
// A light record of its own, released at the end.
struct TestLight
{
    TestLight(int32_t type)
        : data(*VZ_NEW(SharedLightData, kMemDefault)(kMemDefault))
    {
        data.m_Type = type;
    }
    ~TestLight() { data.Release(); }
    void MoveTo(float x, float y, float z)
    {
        // Elements 12 to 14 are the translation of a column-major matrix, so a move leaves the
        // orientation as it was.
        data.m_WorldMatrix[12] = x;
        data.m_WorldMatrix[13] = y;
        data.m_WorldMatrix[14] = z;
    }
    SharedLightData& data;
};

// A scene-lights record: indirect colour and intensity, orientation, position, range and the
// cone values, the type byte and the falloff byte.
struct SceneLight
{
    uint8_t bytes[88] = {};
    SceneLight(int32_t instanceID, int8_t type, float intensity)
    {
        // The record is a plain byte array, so values go in with memcpy at fixed offsets, which
        // needs neither alignment nor a matching struct.
        memcpy(bytes, &instanceID, 4);
        Put(20, 1.0f);
        Put(24, 0.5f);
        Put(28, 0.25f);
        Put(32, intensity);
        // This is the quaternion's w; x, y and z stay zero from the array's initialiser, which
        // gives the +Z direction expected below.
        Put(48, 1.0f); // identity orientation
        Put(52, 1.0f);
        Put(56, 2.0f);
        Put(60, 3.0f);
        Put(64, 7.0f);
        Put(68, 0.75f);
        Put(72, 0.5f);
        // The cast keeps the bit pattern, so a type of -1 is stored as 255.
        bytes[84] = uint8_t(type);
        bytes[87] = 2;
    }
    void Put(size_t offset, float value) { memcpy(bytes + offset, &value, 4); }
};
}

TEST(GILights, ADirectionalLightMovedWithoutRotationKeepsItsHashesAndAPointLightDoesNot)
{
    TestLight directional(1);
    const Hash128 change = LightChangeHash(directional.data);
    const Hash128 key = GILightKey(directional.data);
    directional.MoveTo(5.0f, -2.0f, 9.0f);
    EXPECT_EQ(LightChangeHash(directional.data), change);
    EXPECT_EQ(GILightKey(directional.data), key);

    TestLight point(2);
    const Hash128 pointChange = LightChangeHash(point.data);
    const Hash128 pointKey = GILightKey(point.data);
    point.MoveTo(5.0f, -2.0f, 9.0f);
    EXPECT_NE(LightChangeHash(point.data), pointChange);
    EXPECT_NE(GILightKey(point.data), pointKey);
    // The bounce colour is part of the key.
    const Hash128 moved = GILightKey(point.data);
    point.data.m_FinalColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NE(GILightKey(point.data), moved);
}

TEST(GILights, SceneLightRecordsBecomeKitLightsByTheirTypeByte)
{
    const struct
    {
        // Type bytes 0, 1, 2 and 3 become kit types 1, 2, 0 and 3. Bytes outside that range are
        // refused, and so is a valid type whose intensity is zero.
        int8_t typeByte;
        float intensity;
        bool accepted;
        int32_t type;
    } rows[] = {{0, 1.0f, true, 1},
                {1, 1.0f, true, 2},
                {2, 1.0f, true, 0},
                {3, 1.0f, true, 3},
                {4, 1.0f, false, 0},
                {-1, 1.0f, false, 0},
                {2, 0.0f, false, 0}};
    for (const auto& row : rows)
    {
        SceneLight light(7, row.typeByte, row.intensity);
        GILightRecord record;
        ASSERT_EQ(MakeLightRecordFromSceneLight(record, light.bytes), row.accepted) << int(row.typeByte) << " " << row.intensity;
        if (!row.accepted)
            continue;
        EXPECT_EQ(record.payload.type, row.type);
        // Angles and range are taken as they are.
        EXPECT_EQ(record.payload.coneAngle, 0.75f);
        EXPECT_EQ(record.payload.innerConeAngle, 0.5f);
        EXPECT_EQ(record.payload.range, 7.0f);
        EXPECT_EQ(record.payload.falloffType, 2);
        EXPECT_EQ(record.payload.direction[2], 1.0f);
        EXPECT_EQ(record.payload.position[1], 2.0f);
    }
    SceneLight spot(1, 2, 2.0f);
    GILightRecord record;
    ASSERT_TRUE(MakeLightRecordFromSceneLight(record, spot.bytes));
    // Intensity multiplies the colour: 1.0 * 2 = 2 for red and 0.5 * 2 = 1 for green. The fourth
    // component stays 1 and is not scaled.
    EXPECT_EQ(record.payload.colour[0], 2.0f);
    EXPECT_EQ(record.payload.colour[1], 1.0f);
    EXPECT_EQ(record.payload.colour[3], 1.0f);
}

TEST(GILights, RecordsAgreeingBeyondTheInstanceIDCountOnceInTheSetAndItsHash)
{
    SceneLight first(1, 1, 1.0f);
    SceneLight second(2, 1, 1.0f);
    GILightRecord a;
    GILightRecord b;
    ASSERT_TRUE(MakeLightRecordFromSceneLight(a, first.bytes));
    ASSERT_TRUE(MakeLightRecordFromSceneLight(b, second.bytes));
    EXPECT_EQ(a.key, b.key);
    GILightSet both;
    both.Append(a);
    both.Append(b);
    GILightSet one;
    one.Append(a);
    // Both records have the same key, so the second append adds nothing and the set hashes like
    // one that saw a single record.
    EXPECT_EQ(both.GetRecords().size(), 1u);
    EXPECT_EQ(both.GetContentHash(), one.GetContentHash());
    EXPECT_NE(one.GetContentHash(), Hash128());
}

TEST(GILights, TheDifferenceNamesKeysOnlyInOneSet)
{
    GILightRecord records[3];
    for (uint64_t i = 0; i < 3; ++i)
        records[i].key = Hash128(i + 1, 0);
    GILightSet current;
    current.Append(records[0]);
    current.Append(records[1]);
    GILightSet next;
    next.Append(records[2]);
    // The shared record sits second in both sets, but the new one is appended first, so the sets
    // differ in content by one key each way.
    next.Append(records[1]);
    std::vector<GILightRecord> added;
    std::vector<GILightRecord> removed;
    // The return value counts both directions: one added plus one removed gives 2.
    ASSERT_EQ(DiffLightSets(current, next, added, removed), 2u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].key, records[2].key);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].key, records[0].key);
    current.Erase({records[0].key});
    current.Append(records[2]);
    // Both sets now hold keys 2 and 3. The vectors still carry the first call's entries on entry,
    // so a result of 0 shows that old results are not counted again.
    EXPECT_EQ(DiffLightSets(current, next, added, removed), 0u);
}
