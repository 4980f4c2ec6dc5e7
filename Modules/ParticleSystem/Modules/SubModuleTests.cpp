// The sub-emitters module: clamps and upgrades of its entries, the older six references, and the
// ordering of the list into the per-type targets of an update.
#include <gtest/gtest.h>
#include <cstdint>
#include <map>
#include <vector>
#include "Modules/ParticleSystem/Modules/SubModule.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using namespace serialize_test;

namespace
{
// An entry as an older build stored it.
struct OldSubEmitterData
{
    // The older entry carries the current type's name, so what is stored presents itself as a
    // SubEmitterData of an earlier version.
    static constexpr const char* kSerializedTypeName = "SubEmitterData";
    // Transfer passes this on as the stored version, so one struct can pose as version 1, 2 or 3.
    int32_t version = 1;
    PPtr<ParticleSystem> emitter;
    int32_t type = 0;
    // 31 sets all five low bits, so any bit that an upgrade strips shows up as missing.
    int32_t properties = 31;
    float emitProbability = 1.0f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
        transfer.Transfer(emitProbability, "emitProbability");
    }
};

TEST(SubModule, EntriesAreClampedInEveryReadAndOlderVersionsLoseTheBitsTheyLacked)
{
    // Each row gives a stored type and probability, then the values a read must produce. Type 9
    // comes back as 4 and -3 as 0, while 1.5 becomes 1.0 and -0.5 becomes 0.0. The last row is in
    // range and must pass unchanged.
    const struct
    {
        int32_t type;
        float probability;
        int32_t expectedType;
        float expectedProbability;
    } clamps[] = {{9, 1.5f, 4, 1.0f}, {-3, -0.5f, 0, 0.0f}, {2, 0.25f, 2, 0.25f}};
    for (const auto& c : clamps)
    {
        OldSubEmitterData stored;
        // Version 3 keeps all the property bits in the table further down, so these rows exercise
        // the clamps apart from the property upgrade.
        stored.version = 3;
        stored.type = c.type;
        stored.emitProbability = c.probability;
        const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(stored, "Base"); });
        SubEmitterData binary;
        ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
        EXPECT_EQ(c.expectedType, binary.type);
        EXPECT_EQ(c.expectedProbability, binary.emitProbability);
        // The same entry goes through the second reader as well, because a clamp tied to one
        // reader would let a bad type in through the other.
        SubEmitterData tolerant;
        ReadTolerantly(Store(stored), tolerant);
        EXPECT_EQ(c.expectedType, tolerant.type);
        EXPECT_EQ(c.expectedProbability, tolerant.emitProbability);
    }
    // Stored properties are 31 (binary 11111) each time. Version 1 keeps the low three bits (7),
    // version 2 the low four (15), and version 3 all five.
    const std::map<int32_t, int32_t> propertiesByVersion = {{1, 7}, {2, 15}, {3, 31}};
    for (const auto& [version, expected] : propertiesByVersion)
    {
        OldSubEmitterData stored;
        stored.version = version;
        SubEmitterData read;
        ReadTolerantly(Store(stored), read);
        EXPECT_EQ(expected, read.properties) << "version " << version;
    }
}

// The module as version 1 stored it: six references, two per event kind.
struct OldSubModule
{
    static constexpr const char* kSerializedTypeName = "SubModule";
    bool enabled = true;
    // Value-initialized, so a slot that a test leaves alone is stored as a reference to nothing.
    InstanceID references[6] = {};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        // Pads after the single bool so that the references start on an aligned offset.
        transfer.Align();
        // The order ties an index to its event kind: index / 2 is 0 for birth, 1 for collision and
        // 2 for death.
        const char* names[6] = {
            "subEmitterBirth", "subEmitterBirth1", "subEmitterCollision", "subEmitterCollision1", "subEmitterDeath", "subEmitterDeath1"};
        for (int i = 0; i < 6; ++i)
        {
            // The tests only store this struct, so the reference goes through a temporary that is
            // not copied back into the array.
            PPtr<ParticleSystem> reference(references[i]);
            transfer.Transfer(reference, names[i]);
        }
    }
};

TEST(SubModule, TheListRoundTripsAndSixOlderReferencesBecomeEntries)
{
    SubModule module(kMemParticles);
    module.SetEnabled(true);
    // Growing the list default-constructs the entries, which is how the next two checks see the
    // defaults of a new entry.
    module.m_SubEmitters.resize(2);
    EXPECT_EQ(SubEmitterData::kBirth, module.m_SubEmitters[1].type);
    EXPECT_EQ(1.0f, module.m_SubEmitters[1].emitProbability);
    module.m_SubEmitters[0].emitter = PPtr<ParticleSystem>(InstanceID(12));
    module.m_SubEmitters[0].type = SubEmitterData::kDeath;
    // The two flags add up to the 9 expected after the read. Entry 0 differs in emitter and type
    // and entry 1 in properties, so swapped entries would be noticed.
    module.m_SubEmitters[1].properties = SubEmitterData::kInheritColor | SubEmitterData::kInheritLifetime;
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(module, "Base"); });
    SubModule read(kMemParticles);
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
    ASSERT_EQ(2u, read.m_SubEmitters.size());
    EXPECT_TRUE(read.GetEnabled());
    EXPECT_EQ(InstanceID(12), read.m_SubEmitters[0].emitter.GetInstanceID());
    EXPECT_EQ(SubEmitterData::kDeath, read.m_SubEmitters[0].type);
    EXPECT_EQ(9, read.m_SubEmitters[1].properties);

    // Only slots 1 and 4 are filled. The four empty ones must yield no entries, and the two kept
    // must stay in slot order with the type of their pair.
    OldSubModule old;
    old.references[1] = InstanceID(5); // second birth
    old.references[4] = InstanceID(6); // first death
    SubModule converted(kMemParticles);
    ReadTolerantly(Store(old), converted);
    ASSERT_EQ(2u, converted.m_SubEmitters.size());
    EXPECT_EQ(InstanceID(5), converted.m_SubEmitters[0].emitter.GetInstanceID());
    EXPECT_EQ(SubEmitterData::kBirth, converted.m_SubEmitters[0].type);
    EXPECT_EQ(InstanceID(6), converted.m_SubEmitters[1].emitter.GetInstanceID());
    EXPECT_EQ(SubEmitterData::kDeath, converted.m_SubEmitters[1].type);
    // With all six references empty the upgrade still leaves one entry, without an emitter, rather
    // than an empty list.
    OldSubModule none;
    SubModule single(kMemParticles);
    ReadTolerantly(Store(none), single);
    ASSERT_EQ(1u, single.m_SubEmitters.size());
    EXPECT_EQ(kInstanceIDNone, single.m_SubEmitters[0].emitter.GetInstanceID());
}

TEST(SubModule, TargetsComeByTypeThenEmitterOncePerEmitterAndType)
{
    // Stand-in systems: any non-null address names a resolved system; ID 8 resolves to none.
    std::map<InstanceID, int> systems = {{InstanceID(3), 0}, {InstanceID(4), 0}, {InstanceID(7), 0}, {InstanceID(9), 0}};
    // The addresses point at the map's ints, so they may be compared but not used as systems. The
    // map is not changed after this, so an ID resolves to the same address each time.
    const auto resolve = [&](InstanceID id) -> ParticleSystem* {
        auto found = systems.find(id);
        return found != systems.end() ? reinterpret_cast<ParticleSystem*>(&found->second) : nullptr;
    };
    const auto entry = [](int32_t id, int32_t type) {
        SubEmitterData data;
        data.emitter = PPtr<ParticleSystem>(InstanceID(id));
        data.type = type;
        // The ID is repeated in properties so that a target reveals which entry it came from.
        data.properties = id;
        return data;
    };
    SubModule module(kMemParticles);
    std::vector<SubEmitterTarget> targets;
    int32_t counts[SubEmitterData::kTypeCount];
    // The list is out of order on purpose: 9 stands before 4 within type 0, 8 does not resolve,
    // and 7 appears twice with type 2. Six entries thus leave four targets: 4 and 9 for type 0, 3
    // for type 1, 7 for type 2.
    module.m_SubEmitters = {entry(7, 2), entry(9, 0), entry(3, 1), entry(4, 0), entry(8, 0), entry(7, 2)};
    EXPECT_EQ(0u, module.GetSubEmitters(resolve, targets, counts)); // disabled
    module.SetEnabled(true);
    ASSERT_EQ(4u, module.GetSubEmitters(resolve, targets, counts));
    const int32_t expectedIDs[] = {4, 9, 3, 7};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expectedIDs[i], targets[i].properties) << i;
        EXPECT_EQ(resolve(InstanceID(expectedIDs[i])), targets[i].system) << i;
    }
    // Types 3 and 4 have no entries, yet their counts must be written as 0, since the array is
    // declared without initial values.
    const int32_t expectedCounts[SubEmitterData::kTypeCount] = {2, 1, 1, 0, 0};
    for (int t = 0; t < SubEmitterData::kTypeCount; ++t)
        EXPECT_EQ(expectedCounts[t], counts[t]) << "type " << t;
    // The same targets and counts are passed again, so counts[0], which was 2, shows that an empty
    // list resets old results.
    module.m_SubEmitters.clear();
    EXPECT_EQ(0u, module.GetSubEmitters(resolve, targets, counts));
    EXPECT_EQ(0, counts[0]);
}
}
