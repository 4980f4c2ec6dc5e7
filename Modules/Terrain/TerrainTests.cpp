// The terrain module's start-up objects, the tree wind model and the tree wind manager.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Modules/Terrain/Public/SpeedTreeWindManager.h"
#include "Modules/Terrain/Public/TerrainModule.h"
#include "Modules/Terrain/Public/TreeWind.h"
#include "Runtime/BaseClasses/IWind.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Compares addresses and never reads through pool, so it can still be asked about a pool that the
// static cleanups have already taken down.
bool IsRegisteredPool(const MemoryPool* pool)
{
    for (const MemoryPool* listed : GetRegisteredMemoryPools())
        if (listed == pool)
            return true;
    return false;
}

// The shutdown test asserts this first: without it, the null checks after the cleanups would also
// pass for objects that were never made.
bool StartUpObjectsExist()
{
    return GetQuadTreeNodeRendererPool() != nullptr && GetQuadTreeBatchedNodeRendererPool() != nullptr && GetSpeedTreeWindManagerPtr() != nullptr &&
           GetSplatUtilitiesRecord() != nullptr && GetTerrainIndexCache() != nullptr;
}

TEST(TerrainStartUp, ThePoolsExistFromStartUpWithTheirElementSizes)
{
    struct Case
    {
        const char* name;
        MemoryPool* pool;
        int elementSize;
    };
    // The sizes are plain numbers rather than sizeof expressions, so a change to the block size of
    // one of these pools fails here until its number is changed too.
    const Case cases[] = {
        {"QuadTreeNodeRenderer", GetQuadTreeNodeRendererPool(), 296},
        {"QuadTreeBatchedNodeRenderer", GetQuadTreeBatchedNodeRendererPool(), 352},
        {"MemPoolAlloc", GetTerrainFixedSizePool(), 232},
        {"SpeedTreeLocalWind", const_cast<MemoryPool*>(&GetSpeedTreeWindManagerPtr()->GetPool()), 1904},
    };
    for (const Case& c : cases)
    {
        // A null pool ends the test here, before the next line calls GetBlockSize through the
        // pointer.
        ASSERT_NE(nullptr, c.pool) << c.name;
        EXPECT_EQ(c.elementSize, c.pool->GetBlockSize()) << c.name;
    }
    MemoryPool* fixed = GetTerrainFixedSizePool();
    EXPECT_EQ(32768, fixed->GetBubbleSize());
    EXPECT_TRUE(IsRegisteredPool(fixed));
    // Asking again gives the same pool, listed once.
    EXPECT_EQ(fixed, GetTerrainFixedSizePool());
    // Counts every match instead of stopping at the first as IsRegisteredPool does: a second
    // registration by the repeated call would give 2.
    int listed = 0;
    for (const MemoryPool* pool : GetRegisteredMemoryPools())
        listed += pool == fixed ? 1 : 0;
    EXPECT_EQ(1, listed);
}

TEST(TerrainStartUp, TheShutdownFreesEveryStartUpObjectAndTakesTheStepAndThePoolOffTheirLists)
{
    ASSERT_TRUE(StartUpObjectsExist());
    // The statement runs in a child process, so the cleanups leave the start-up objects of this
    // process alive for the other tests. The pool pointer and the step index are fetched before
    // ExecuteStaticCleanups, because the later checks need the old values. std::_Exit ends the
    // child without running exit handlers or static destructors over what was just freed, and its
    // code 0 stands for all four conditions holding.
    EXPECT_EXIT(
        {
            const MemoryPool* fixed = GetTerrainFixedSizePool();
            const int32_t step = FindPlayerLoopStep("PreUpdate/WindUpdate");
            const bool installed = GetPlayerLoopCallbacks().stepFunctions[step] != nullptr;
            ExecuteStaticCleanups();
            const bool gone = GetQuadTreeNodeRendererPool() == nullptr && GetQuadTreeBatchedNodeRendererPool() == nullptr &&
                              GetSpeedTreeWindManagerPtr() == nullptr && GetSplatUtilitiesRecord() == nullptr && GetTerrainIndexCache() == nullptr;
            const bool unlisted = !IsRegisteredPool(fixed);
            const bool stepCleared = GetPlayerLoopCallbacks().stepFunctions[step] == nullptr;
            std::_Exit(installed && gone && unlisted && stepCleared ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "");
}

TEST(TerrainStartUp, ThePropertyNamesAreInternedAtStartUp)
{
    // The names are looked up by hash alone. The text is not handed to the property table, so a
    // hit means that the name was already there before this test asked for it.
    for (const char* name : {"_Cutoff",
                             "_TerrainNormalmapGenSize",
                             "_TreeBillboardDistances",
                             "_maxDistanceSqr",
                             "_ST_WindVector",
                             "_ST_WindFrondRipple",
                             "_ST_WindAnimation",
                             "_Control",
                             "_DstBlend"})
    {
        FastPropertyName found;
        found.InitFromHash(ShaderPropertyNameHash(name));
        ASSERT_TRUE(found.IsValid()) << name;
        EXPECT_STREQ(name, found.GetName());
    }
    // Shows that InitFromHash does not make up an entry for an unknown hash; otherwise the loop
    // above would prove nothing.
    FastPropertyName missing;
    missing.InitFromHash(ShaderPropertyNameHash("_NoTerrainPropertyOfThisName"));
    EXPECT_FALSE(missing.IsValid());
}

TEST(TerrainStartUp, TheTerrainMessageTheSplatRecordAndTheIndexCacheAreMade)
{
    const MessageIdentifier* message = nullptr;
    // The loop has no break, so with two messages of the same name the last one listed would be
    // compared with kOnTerrainChanged.
    for (const MessageIdentifier* listed : GetRegisteredMessages())
        if (std::string(listed->messageName) == "OnTerrainChanged")
            message = listed;
    // Compares addresses: the listed object must be kOnTerrainChanged itself, not another message
    // with the same name. A null message fails here too, before it is read below.
    ASSERT_EQ(&kOnTerrainChanged, message);
    EXPECT_STREQ("TerrainChangedFlags", message->scriptParameterName);
    EXPECT_EQ(MessageIdentifier::kSendToScripts, message->options);

    const SplatUtilitiesRecord* splat = GetSplatUtilitiesRecord();
    ASSERT_NE(nullptr, splat);
    EXPECT_STREQ("_Control", splat->control.GetName());
    EXPECT_STREQ("_DstBlend", splat->dstBlend.GetName());
    // The strings must be empty and still carry the terrain label, so that text assigned later is
    // counted under that label.
    for (const core::string& text : splat->strings)
    {
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(kMemTerrain, text.get_memory_label());
    }
    EXPECT_EQ(GetShaderTagID("SplatCount"), splat->splatCountTag);
    EXPECT_EQ(GetShaderTagID("Name"), splat->nameTag);
    EXPECT_EQ(GetShaderTagID("Format"), splat->formatTag);
    EXPECT_EQ(GetShaderTagID("Size"), splat->sizeTag);
    // The four checks above would also pass if GetShaderTagID gave the same ID for every name; two
    // different names with different IDs rule that out.
    EXPECT_NE(splat->nameTag, splat->sizeTag);

    const TerrainIndexCacheEntry* cache = GetTerrainIndexCache();
    ASSERT_NE(nullptr, cache);
    // A fresh entry has the value 0 and no buffer. Both are checked, as a stale buffer pointer
    // beside a zero value would otherwise go unnoticed.
    for (int i = 0; i < kTerrainIndexCacheSize; ++i)
    {
        EXPECT_EQ(0u, cache[i].value);
        EXPECT_EQ(nullptr, cache[i].buffer);
    }
}

TEST(TerrainStartUp, TheWindLayoutHashesDifferAndTheWindStepIsInstalled)
{
    const SpeedTreeWindManager* manager = GetSpeedTreeWindManagerPtr();
    ASSERT_NE(nullptr, manager);
    // The two layouts need different hashes to be told apart by hash.
    EXPECT_NE(manager->GetFullLayoutHash(), manager->GetReducedLayoutHash());
    EXPECT_NE(nullptr, GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PreUpdate/WindUpdate")]);
}

// ------------------------------------------------------------------------------------------
// Tree wind

// A wind whose curve c holds c + sample / 10 in its samples, with the given responses.
TreeWind MakeWind(float strengthResponse, float directionResponse)
{
    TreeWind wind;
    wind.strengthResponse = strengthResponse;
    wind.directionResponse = directionResponse;
    // Parameter i holds i / 10, so an expected value can be read off its index: p[100] is 10 and
    // curve 20 starts at 2.0. No two parameters are equal, so reading a wrong index shows up as a
    // wrong value.
    for (int32_t i = 0; i < TreeWind::kParameterCount; ++i)
        wind.parameters[i] = float(i) * 0.1f;
    return wind;
}

TEST(TreeWind, AdvanceFromNeverHasNoElapsedTimeSoPhasesAndDriftStay)
{
    TreeWind wind = MakeWind(1.0f, 1.0f);
    // With the start, middle and target all equal, the blend gives the same direction and strength
    // wherever it stands in its time range, so the test depends on elapsed time alone.
    wind.currentDirection = wind.targetDirection = wind.directionAtChangeStart = wind.middleDirection = Vector3f(1, 0, 0);
    wind.currentStrength = wind.targetStrength = wind.strengthAtChangeStart = 0.5f;
    // The time -1 marks a wind that has not been advanced yet; Advance then takes the elapsed time
    // as 0 instead of 5 - (-1) = 6 s.
    ASSERT_EQ(-1.0, wind.lastTime);
    wind.Advance(true, 5.0);
    EXPECT_EQ(5.0, wind.lastTime);
    for (int32_t m = 0; m < TreeWind::kPhaseCount; ++m)
    {
        EXPECT_EQ(0.0f, wind.phaseDeltas[m]) << m;
        EXPECT_EQ(0.0f, wind.phases[m]) << m;
    }
    EXPECT_EQ(0.0f, wind.driftX);
    // A second step of 2 s moves them: phase 0 by 2 x C(0) at strength 0.5.
    wind.Advance(true, 7.0);
    EXPECT_NEAR(2.0f * wind.SampleCurve(0, 0.5f), wind.phases[0], 1e-5f);
    EXPECT_NEAR(2.0f * wind.parameters[TreeWind::kSpeed] * 0.5f, wind.driftX, 1e-4f);
}

TEST(TreeWind, CurvesAreSampledAtNineTimesTheStrength)
{
    TreeWind wind = MakeWind(1.0f, 1.0f);
    struct Case
    {
        float strength;
        float expected;
    };
    // Curve 20: samples 2.0, 2.1, ..., 2.9.
    const Case cases[] = {{0.0f, 2.0f}, {0.5f, 0.5f * 2.4f + 0.5f * 2.5f}, {1.0f, 2.9f}, {2.0f / 9.0f, 2.2f}, {-0.5f, 2.0f}, {3.0f, 2.9f}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, wind.SampleCurve(20, c.strength), 1e-5f) << c.strength;
}

TEST(TreeWind, AStrengthOfOneHalfBlendsSamplesFourAndFiveIntoTheOutputs)
{
    TreeWind wind = MakeWind(1.0f, 1.0f);
    // The change starts at the wind's last time, so that time is set to 0 first; with the mark -1
    // the change would start at -1 and end at -0.25.
    wind.SetTime(0.0);
    wind.SetDirectionAndStrength(Vector3f(0, 0, 1), 0.5f);
    // The change ends at lerp(0.5, 1, 0.5) = 0.75 s.
    EXPECT_DOUBLE_EQ(0.75, wind.strengthChangeEnd);
    // Time 10 lies well past the end of both changes, so direction and strength have reached their
    // targets. At strength 0.5 a curve starting at c blends p[c + 4] and p[c + 5].
    wind.Advance(true, 10.0);
    const float* p = wind.parameters;
    EXPECT_FLOAT_EQ(0.5f, wind.currentStrength);
    const Vector4f& vector = wind.outputs[TreeWind::kWindVector];
    EXPECT_FLOAT_EQ(1.0f, vector.z);
    EXPECT_FLOAT_EQ(0.5f, vector.w);
    // Curve 102, samples 4 and 5.
    EXPECT_NEAR(0.5f * p[106] + 0.5f * p[107], wind.outputs[TreeWind::kWindGlobal].y, 1e-5f);
    EXPECT_NEAR(1.0f / p[100], wind.outputs[TreeWind::kWindGlobal].z, 1e-6f);
    EXPECT_NEAR(0.5f * p[146] + 0.5f * p[147], wind.outputs[TreeWind::kWindBranchWhip].x, 1e-5f);
    // The divisor is curve 50 at its middle, (5.4 + 5.5) / 2 = 5.45, so the expected value is 10 *
    // 23.8 / 5.45, about 43.67. The second leaf reads its scalar 56 entries later, at 294, but
    // divides by curve 80.
    EXPECT_NEAR(10.0f * p[238] / (0.5f * p[54] + 0.5f * p[55]), wind.outputs[TreeWind::kWindLeaf1Twitch].y, 1e-4f);
    EXPECT_NEAR(10.0f * p[294] / (0.5f * p[84] + 0.5f * p[85]), wind.outputs[TreeWind::kWindLeaf2Twitch].y, 1e-4f);
    EXPECT_NEAR(0.5f * p[258] + 0.5f * p[259], wind.outputs[TreeWind::kWindLeaf2Tumble].y, 1e-5f);
    EXPECT_FLOAT_EQ(p[299], wind.outputs[TreeWind::kWindLeaf2Ripple].z);
    EXPECT_FLOAT_EQ(p[310], wind.outputs[TreeWind::kWindFrondRipple].z);
}

TEST(TreeWind, ADisabledWindWritesTheRestOutputsAndKeepsTheAnchorLength)
{
    TreeWind wind = MakeWind(1.0f, 1.0f);
    // The value 7 is one that the rest outputs never write, so a component that still holds 7
    // afterwards was left alone.
    for (Vector4f& output : wind.outputs)
        output = Vector4f(7, 7, 7, 7);
    wind.Advance(false, 3.0);
    EXPECT_EQ(3.0, wind.lastTime);
    struct Case
    {
        int32_t output;
        Vector4f expected;
    };
    // "Kept" components stay 7.
    const Case cases[] = {
        {TreeWind::kWindVector, {1, 0, 0, 0}},
        {TreeWind::kWindGlobal, {0, 0, 1, 1}},
        {TreeWind::kWindBranch, {0, 0, 0, 0}},
        {TreeWind::kWindBranchTwitch, {0, 0, 0, 0}},
        {TreeWind::kWindBranchWhip, {0, 0, 7, 7}},
        {TreeWind::kWindBranchAnchor, {0, 0, 0, 7}},
        {TreeWind::kWindBranchAdherences, {0, 0, 0, 7}},
        {TreeWind::kWindTurbulences, {0, 0, 7, 7}},
        {TreeWind::kWindLeaf1Ripple, {0, 0, 1, 7}},
        {TreeWind::kWindLeaf1Tumble, {0, 0, 0, 0}},
        {TreeWind::kWindLeaf1Twitch, {0, 0, 0, 7}},
        {TreeWind::kWindLeaf2Ripple, {0, 0, 1, 7}},
        {TreeWind::kWindLeaf2Tumble, {0, 0, 0, 0}},
        {TreeWind::kWindLeaf2Twitch, {0, 0, 0, 7}},
        {TreeWind::kWindFrondRipple, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        const Vector4f& o = wind.outputs[c.output];
        // Compared exactly, since these values are stored as constants and not computed.
        EXPECT_TRUE(o.x == c.expected.x && o.y == c.expected.y && o.z == c.expected.z && o.w == c.expected.w)
            << c.output << ": " << o.x << ", " << o.y << ", " << o.z << ", " << o.w;
    }
}

// Runs a gusting wind of the frequency over 200 steps of 0.1 s; the largest gust strength seen.
float LargestGust(float frequency, double step)
{
    // Rewinds the shared generator, so the result does not depend on which winds drew numbers
    // before this call.
    ResetTreeWindRandom();
    TreeWind wind = MakeWind(1.0f, 1.0f);
    wind.gustingEnabled = true;
    wind.parameters[TreeWind::kGustFrequency] = frequency;
    // Equal A and B values take the random mix out of the gust's strength and duration: any blend
    // of 0.8 and 0.8 is 0.8. The draws still decide when a gust starts and how long it rises and
    // falls.
    wind.parameters[TreeWind::kGustStrengthA] = wind.parameters[TreeWind::kGustStrengthB] = 0.8f;
    wind.parameters[TreeWind::kGustDurationA] = wind.parameters[TreeWind::kGustDurationB] = 1.0f;
    wind.parameters[TreeWind::kGustRiseScalar] = wind.parameters[TreeWind::kGustFallScalar] = 1.0f;
    float largest = 0.0f;
    // Starting at 100 keeps the time positive even when it runs backwards: 200 steps of -0.1 end
    // at about 80.1, far from the mark -1.
    double time = 100.0;
    for (int i = 0; i < 200; ++i)
    {
        wind.Advance(true, time);
        largest = std::max(largest, wind.gustStrength);
        time += step;
    }
    return largest;
}

TEST(TreeWind, GustFrequencyZeroNeverGustsAndAFrequentWindDoes)
{
    EXPECT_EQ(0.0f, LargestGust(0.0f, 0.1));
    // With frequency 50 and a step of 0.1 s the start condition reads 0.05 > (1 - r) * 0.1, which
    // holds for a draw r above 0.5, so 200 steps leave ample room for a gust to start and rise.
    EXPECT_GT(LargestGust(50.0f, 0.1), 0.1f);
    // A time that runs backwards starts no gust, whatever the frequency.
    EXPECT_EQ(0.0f, LargestGust(50.0f, -0.1));
}

TEST(TreeWind, TheGustGeneratorIsXorshift128SeededZero)
{
    ResetTreeWindRandom();
    // x 0, y 1, z 1812433254, w 1900727103: t = 0, w' = w ^ (w >> 19).
    const uint32_t w = 1900727103u ^ (1900727103u >> 19);
    EXPECT_FLOAT_EQ(float(w & 0x7FFFFFu) * 1.1920930e-7f, NextTreeWindRandom());
    const float second = NextTreeWindRandom();
    // After a reset the second draw must repeat as well, which shows that the whole state is
    // rewound and not just the word that gives the first number.
    ResetTreeWindRandom();
    NextTreeWindRandom();
    EXPECT_EQ(second, NextTreeWindRandom());
}

// ------------------------------------------------------------------------------------------
// The manager

class FixedWind : public IWind
{
public:
    Vector4f ComputeWindForce(const AABB&) override { return Vector4f(0, 0, 0, 0); }
    // Logs the query before answering, and answers by the selector alone: the bounds do not change
    // the result, so a test reads them back from queries.
    Vector3f ComputeWindVector(const AABB& bounds, int32_t selector) override
    {
        queries.push_back({bounds.GetCenter(), selector});
        return selector == kGlobalWind ? global : local;
    }
    struct Query
    {
        Vector3f center;
        int32_t selector;
    };
    Vector3f global = kVector3Zero;
    Vector3f local = kVector3Zero;
    std::vector<Query> queries;
};

class SpeedTreeWindManagerTest : public testing::Test
{
protected:
    void SetUp() override { SetIWind(&m_Wind); }
    // The service pointer refers to a member of this fixture, so it is cleared before the fixture
    // goes away.
    void TearDown() override { SetIWind(nullptr); }
    FixedWind m_Wind;
    SpeedTreeWindManager m_Manager;
};

TEST_F(SpeedTreeWindManagerTest, AWeakGlobalWindKeepsTheTargetDirectionWithStrengthZero)
{
    struct Case
    {
        Vector3f global;
        Vector3f direction;
        float strength;
    };
    // A global wind of length 1e-6 still counts as none and keeps the old direction with strength
    // 0, while 2e-6 already sets both. The strength is the plain length of the vector and is not
    // cut to 1: (0, 3, 0) gives 3.
    const Case cases[] = {
        {{0, 1e-6f, 0}, {1, 0, 0}, 0.0f},
        {{0, 0, 0}, {1, 0, 0}, 0.0f},
        {{0, 3, 0}, {0, 1, 0}, 3.0f},
        {{0, 0, 2e-6f}, {0, 0, 1}, 2e-6f},
    };
    for (const Case& c : cases)
    {
        // A new manager for each case, so neither the time nor the global wind of the case before
        // carries over.
        SpeedTreeWindManager manager;
        TreeWind wind = MakeWind(1.0f, 1.0f);
        wind.targetDirection = Vector3f(1, 0, 0);
        wind.targetStrength = 0.7f;
        manager.AddLocalWind(wind);
        manager.SetLocalWindDirty(wind);
        m_Wind.global = c.global;
        // The global wind is asked for once the current time has moved past the last query.
        manager.Update(1.0);
        // Marked again so that the second update steers the wind too, with the global wind known
        // by then.
        manager.SetLocalWindDirty(wind);
        manager.Update(2.0);
        EXPECT_EQ(c.direction, wind.targetDirection) << c.global.y;
        // The tolerance of 1e-9 is far below 2e-6, so the last case cannot pass with a strength of
        // 0.
        EXPECT_NEAR(c.strength, wind.targetStrength, 1e-9f) << c.global.y;
        EXPECT_EQ(2.0, wind.lastTime);
        EXPECT_FALSE(manager.GetLocalWinds()[0].dirty);
    }
}

TEST_F(SpeedTreeWindManagerTest, CleanWindsOnlyRecordTheTimeAndTreesAddTheirLocalWind)
{
    m_Wind.global = Vector3f(1, 0, 0);
    m_Wind.local = Vector3f(0, 1, 0);
    // Added but never marked dirty, so the updates must leave its targets alone.
    TreeWind clean = MakeWind(1.0f, 1.0f);
    m_Manager.AddLocalWind(clean);
    SpeedTreeWindManager::TreeInstanceWind* tree = m_Manager.CreateTreeInstanceWind(AABB(Vector3f(5, 6, 7), Vector3f(1, 1, 1)));
    ASSERT_NE(nullptr, tree);
    m_Manager.Update(1.0);
    tree->dirty = true;
    m_Manager.Update(2.0);
    EXPECT_EQ(2.0, clean.lastTime);
    // Never steered towards the global wind.
    EXPECT_EQ(kVector3Zero, clean.targetDirection);
    EXPECT_EQ(Vector3f(1, 0, 0), m_Manager.GetGlobalWind());
    // The tree's wind is the sum of both vectors, (1, 0, 0) + (0, 1, 0) = (1, 1, 0): its length is
    // the square root of 2 and each part of the unit direction is 1 / sqrt(2).
    const float root = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(root, tree->wind.targetDirection.x, 1e-6f);
    EXPECT_NEAR(root, tree->wind.targetDirection.y, 1e-6f);
    EXPECT_NEAR(std::sqrt(2.0f), tree->wind.targetStrength, 1e-6f);
    ASSERT_FALSE(m_Wind.queries.empty());
    // The last query must be the local one, made with the centre of the tree's bounds; the global
    // wind is asked for before it.
    EXPECT_EQ(IWind::kLocalWind, m_Wind.queries.back().selector);
    EXPECT_EQ(Vector3f(5, 6, 7), m_Wind.queries.back().center);
    EXPECT_EQ(2.0, m_Manager.GetCurrentTime());
    m_Manager.DestroyTreeInstanceWind(tree);
    EXPECT_TRUE(m_Manager.GetTreeInstanceWinds().empty());
}

TEST_F(SpeedTreeWindManagerTest, WithoutTheWindZoneServiceTheWindIsZero)
{
    SetIWind(nullptr);
    // A strong wind is set on the object that is no longer the service. If the manager still
    // reached it, the strength would become 5 and the query list would not stay empty.
    m_Wind.global = Vector3f(0, 5, 0);
    TreeWind wind = MakeWind(1.0f, 1.0f);
    wind.targetDirection = Vector3f(0, 0, 1);
    m_Manager.AddLocalWind(wind);
    m_Manager.Update(1.0);
    m_Manager.SetLocalWindDirty(wind);
    m_Manager.Update(2.0);
    EXPECT_EQ(kVector3Zero, m_Manager.GetGlobalWind());
    EXPECT_EQ(Vector3f(0, 0, 1), wind.targetDirection);
    EXPECT_EQ(0.0f, wind.targetStrength);
    EXPECT_TRUE(m_Wind.queries.empty());
}
}
