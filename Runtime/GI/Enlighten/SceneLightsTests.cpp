#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GI/Enlighten/SceneLights.h"

namespace
{
LightDataGI Record(int32_t instanceID, uint8_t mode, float intensity = 1.0f)
{
    LightDataGI record = {};
    memcpy(record.bytes, &instanceID, 4);
    memcpy(record.bytes + 32, &intensity, 4);
    record.bytes[85] = mode;
    return record;
}
}

TEST(GISceneLights, WithoutRealtimeGIThereAreNoLightsAndAnEmptySetHasTheAllOnesHash)
{
    SceneLights lights("Test", true);
    Hash128 hash(1, 2);
    EXPECT_TRUE(lights.GetLights(hash, false).empty());
    EXPECT_EQ(hash, Hash128());
    EXPECT_TRUE(lights.GetLights(hash, true).empty());
    EXPECT_EQ(hash, Hash128(~uint64_t(0), ~uint64_t(0)));
    const LightDataGI record = Record(5, 0);
    lights.ApplyRecords(&record, 1);
    EXPECT_TRUE(lights.GetLights(hash, false).empty()) << "off still hands out nothing";
    EXPECT_EQ(lights.GetLights(hash, true).size(), 1u);
    EXPECT_NE(hash, Hash128(~uint64_t(0), ~uint64_t(0)));
}

TEST(GISceneLights, TheModeFilterKeepsRealtimeOrBakedLights)
{
    const struct
    {
        bool realtimeOnly;
        uint8_t mode;
        bool kept;
    } rows[] = {{true, 0, true},
                {true, 1, false},
                {true, 2, false},
                {true, 3, false},
                {true, 4, true},
                {false, 0, false},
                {false, 1, true},
                {false, 2, true},
                {false, 3, false},
                {false, 200, true}};
    for (const auto& row : rows)
    {
        SceneLights lights("Test", row.realtimeOnly);
        const LightDataGI record = Record(1, row.mode);
        lights.ApplyRecords(&record, 1);
        EXPECT_EQ(lights.GetLightCount(), row.kept ? 1u : 0u) << row.realtimeOnly << " mode " << int(row.mode);
    }
    // A kept light whose record turns to a filtered mode leaves.
    SceneLights lights("Test", true);
    LightDataGI record = Record(1, 0);
    lights.ApplyRecords(&record, 1);
    record.bytes[85] = 1;
    lights.ApplyRecords(&record, 1);
    EXPECT_EQ(lights.GetLightCount(), 0u);
}

TEST(GISceneLights, RecordsAgreeingBeyondTheInstanceIDCountOnceAndAnUnchangedRecordChangesNothing)
{
    SceneLights lights("Test", true);
    const LightDataGI records[2] = {Record(1, 0), Record(2, 0)};
    lights.ApplyRecords(records, 2);
    EXPECT_EQ(lights.GetLightCount(), 2u);
    Hash128 both;
    EXPECT_EQ(lights.GetLights(both, true).size(), 1u);
    SceneLights single("Other", true);
    single.ApplyRecords(records, 1);
    Hash128 one;
    single.GetLights(one, true);
    EXPECT_EQ(both, one);
    // Changed and changed back within one batch: the stored record's hash is what counts.
    const LightDataGI brighter = Record(1, 0, 2.0f);
    const LightDataGI batch[2] = {brighter, records[0]};
    lights.ApplyRecords(batch, 2);
    Hash128 after;
    EXPECT_EQ(lights.GetLights(after, true).size(), 1u);
    EXPECT_EQ(after, both);
}
