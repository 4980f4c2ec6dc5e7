// The 2D physics settings: defaults, the clamps on load, former names and versions, the layer
// matrix and the tuning values the engine reads.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "Modules/Physics2D/Public/Physics2DLibrary.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The tests run on the object model's test environment, which registers the classes: the library
// binds in the static initialisation pass before it.
StaticInitCleanupRegistration s_Physics2DTestLibrary([](void*) { RegisterPhysics2DLibrary(); }, nullptr, 0);

// The object comes back without Reset, so its layer matrix is still empty. Each test destroys what
// it makes with DestroySingleObject.
Physics2DSettings* MakeSettings()
{
    return static_cast<Physics2DSettings*>(Object::Produce(nullptr, &Physics2DSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
}

// Settings as stored by an earlier version, with a field under a former name and some fields left
// out.
struct OlderSettings
{
    // The same name as the real class, under which InitializeClass registers the renames.
    static constexpr const char* kSerializedTypeName = "Physics2DSettings";
    int32_t version = 3;
    float minPenetration = 0.05f;
    bool raycastsHitTriggers = false;
    bool withAutoSync = false;
    bool autoSync = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is data here, so that one struct can pose as version 3 or version 4.
        transfer.SetVersion(version);
        transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        // When the flag is off the field is missing from the stored data altogether, which is
        // different from being stored as false.
        if (withAutoSync)
            transfer.Transfer(autoSync, "m_AutoSyncTransforms");
        transfer.Align();
    }
};

// One stored field of the current layout.
template<typename T>
struct OneField
{
    // Stored under the real class's name, with a single field whose name is chosen at run time.
    static constexpr const char* kSerializedTypeName = "Physics2DSettings";
    const char* name;
    T value;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current version, so that the rule for data up to version 3 does not turn
        // m_AutoSyncTransforms on as a side effect.
        transfer.SetVersion(4);
        transfer.Transfer(value, name);
        transfer.Align();
    }
};

// The settings publish into the engine's one tuning record: each test leaves the defaults behind.
class Physics2DSettingsTest : public testing::Test
{
protected:
    // The object model's test environment registers the classes but runs no class initialiser.
    static void SetUpTestSuite() { Physics2DSettings::InitializeClass(); }
    void TearDown() override { b2GetTuningValues() = b2TuningValues(); }
};

// Takes one value through the whole load path. Fields missing from the stored data keep what the
// object had, so callers Reset first. The read alone neither clamps nor publishes; the
// AwakeFromLoad call after it does both.
template<typename T>
void LoadField(Physics2DSettings& settings, const char* name, T value)
{
    OneField<T> field{name, value};
    serialize_test::ReadObjectTolerantly(serialize_test::Store(field), settings);
    settings.AwakeFromLoad(kAwakeFromLoadReadFromFile);
}
}

TEST_F(Physics2DSettingsTest, ANewObjectHasTheDefaultsAndPublishesThem)
{
    Physics2DSettings* settings = MakeSettings();
    ASSERT_NE(nullptr, settings);
    // Reset alone must publish the defaults: AwakeFromLoad is not called in this test.
    settings->Reset();
    EXPECT_EQ(0.0f, settings->m_Gravity.x);
    EXPECT_EQ(-9.81f, settings->m_Gravity.y);
    EXPECT_EQ(8, settings->m_VelocityIterations);
    EXPECT_EQ(3, settings->m_PositionIterations);
    ASSERT_EQ(32u, settings->m_LayerCollisionMatrix.size());
    for (uint32_t word : settings->m_LayerCollisionMatrix)
        EXPECT_EQ(0xFFFFFFFFu, word);
    // Layer 31 is the top bit of word 0, the far end of the shift.
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(0, 31));
    EXPECT_FALSE(settings->m_AutoSyncTransforms);
    EXPECT_TRUE(settings->m_AutoSimulation);

    const b2TuningValues& tuning = b2GetTuningValues();
    EXPECT_EQ(0.01f, tuning.m_ContactOffset);
    // The default of 8 degrees in radians, 8 * 0.017453292.
    EXPECT_EQ(0.13962634f, tuning.m_MaxAngularCorrection);
    EXPECT_EQ(100.0f, tuning.m_MaxTranslation);
    // The square is derived from the speed of 100 while publishing; no field stores it.
    EXPECT_EQ(10000.0f, tuning.m_MaxTranslationSquared);
    EXPECT_EQ(100, tuning.m_JobOptions.m_IslandSolverCostThreshold);
    DestroySingleObject(settings);
}

TEST_F(Physics2DSettingsTest, StoredValuesAreClampedOnLoad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct FloatCase
    {
        const char* field;
        float stored;
        float loaded;
    };
    // The cases cover both bounds, NaN and both infinities. The contact offset is listed with its
    // own upper bound of 1; the other fields share 0.0001 to 1000000.
    const FloatCase floats[] = {
        {"m_DefaultContactOffset", 5.0f, 1.0f},
        {"m_DefaultContactOffset", 0.0f, 0.0001f},
        {"m_DefaultContactOffset", nan, 0.0001f},
        {"m_VelocityThreshold", -3.0f, 0.0001f},
        {"m_TimeToSleep", 2000000.0f, 1000000.0f},
        {"m_MaxTranslationSpeed", infinity, 1000000.0f},
        {"m_BaumgarteScale", nan, 0.0001f},
        {"m_AngularSleepTolerance", -infinity, 0.0001f},
    };
    for (const FloatCase& c : floats)
    {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.stored);
        // A fresh object for each case, so that no value clamped earlier can carry over.
        Physics2DSettings* settings = MakeSettings();
        settings->Reset();
        LoadField(*settings, c.field, c.stored);
        // The last branch takes every name not compared above it, so a case for a further field
        // needs a branch of its own or it would check m_AngularSleepTolerance.
        const float* loaded = std::strcmp(c.field, "m_DefaultContactOffset") == 0  ? &settings->m_DefaultContactOffset
                              : std::strcmp(c.field, "m_VelocityThreshold") == 0   ? &settings->m_VelocityThreshold
                              : std::strcmp(c.field, "m_TimeToSleep") == 0         ? &settings->m_TimeToSleep
                              : std::strcmp(c.field, "m_MaxTranslationSpeed") == 0 ? &settings->m_MaxTranslationSpeed
                              : std::strcmp(c.field, "m_BaumgarteScale") == 0      ? &settings->m_BaumgarteScale
                                                                                   : &settings->m_AngularSleepTolerance;
        EXPECT_EQ(c.loaded, *loaded);
        DestroySingleObject(settings);
    }

    Physics2DSettings* settings = MakeSettings();
    settings->Reset();
    // The explicit int32_t fixes the template's type, so the value is stored with the same type as
    // the field.
    LoadField(*settings, "m_VelocityIterations", int32_t(0));
    EXPECT_EQ(1, settings->m_VelocityIterations);
    LoadField(*settings, "m_PositionIterations", int32_t(-5));
    EXPECT_EQ(1, settings->m_PositionIterations);
    // There is no upper bound for iterations, so a large count must come through unchanged.
    LoadField(*settings, "m_VelocityIterations", int32_t(5000));
    EXPECT_EQ(5000, settings->m_VelocityIterations);

    // These integers sit inside m_JobOptions, which LoadField cannot reach by a single field name.
    // They are set directly, and AwakeFromLoad is called for the clamp.
    settings->m_JobOptions.m_IslandSolverCostThreshold = 0;
    settings->m_JobOptions.m_NewContactsPerJob = 2000000;
    settings->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(1, settings->m_JobOptions.m_IslandSolverCostThreshold);
    EXPECT_EQ(1000000, settings->m_JobOptions.m_NewContactsPerJob);
    // The engine's copy holds the clamped 1 and not the 0 set above, which shows that clamping
    // runs before publishing.
    EXPECT_EQ(1, b2GetTuningValues().m_JobOptions.m_IslandSolverCostThreshold);
    DestroySingleObject(settings);
}

TEST_F(Physics2DSettingsTest, ANonFiniteGravityIsReplacedByTheDefaultWithAWarning)
{
    Physics2DSettings* settings = MakeSettings();
    settings->Reset();
    // Capturing starts after Reset, so the text holds only what the loads below report.
    TestConsoleCapture console;
    // Only x is bad, yet the valid 3 in y must go as well: the default replaces the whole vector.
    settings->m_Gravity = Vector2f(std::numeric_limits<float>::quiet_NaN(), 3.0f);
    settings->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(0.0f, settings->m_Gravity.x);
    EXPECT_EQ(-9.81f, settings->m_Gravity.y);
    EXPECT_NE(std::string::npos, console.GetText().find("Physics2DSettings: the stored gravity")) << console.GetText();

    // Without this the first warning would still be in the text, and the check for an empty
    // console below would fail.
    console.Clear();
    // An unusual but finite gravity has no range to meet and must pass without a message.
    settings->m_Gravity = Vector2f(1.0f, -20.0f);
    settings->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(-20.0f, settings->m_Gravity.y);
    EXPECT_EQ("", console.GetText());
    DestroySingleObject(settings);
}

TEST_F(Physics2DSettingsTest, FormerNamesAndOlderVersionsLoad)
{
    struct Case
    {
        int32_t version;
        bool withAutoSync;
        bool objectValue;
        bool loaded;
    };
    // Version 3 without the field loads true; version 4 without it keeps the object's value; a
    // stored field always wins.
    const Case cases[] = {
        {3, false, false, true},
        {4, false, false, false},
        {4, false, true, true},
        {3, true, false, false},
    };
    // Each row sets the stored version, whether the field is stored, the value the object holds
    // before the read, and the value expected after it. The stored field itself is false in every
    // row that has it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " field " << c.withAutoSync << " value " << c.objectValue);
        Physics2DSettings* settings = MakeSettings();
        settings->Reset();
        // Set after Reset, which would put the value back to false. The third row needs true here
        // to show that version 4 data without the field leaves the object's value alone.
        settings->m_AutoSyncTransforms = c.objectValue;
        OlderSettings old;
        old.version = c.version;
        old.withAutoSync = c.withAutoSync;
        serialize_test::ReadObjectTolerantly(serialize_test::Store(old), *settings);
        settings->AwakeFromLoad(kAwakeFromLoadReadFromFile);
        EXPECT_EQ(c.loaded, settings->m_AutoSyncTransforms);
        // The value arrives under m_MinPenetrationForPenalty. Reset left 0.01 in this field and
        // true in the next one, so both checks would fail if the renames were not applied.
        EXPECT_EQ(0.05f, settings->m_DefaultContactOffset);
        EXPECT_FALSE(settings->m_QueriesHitTriggers);
        // The renamed value also reaches the engine, through AwakeFromLoad.
        EXPECT_EQ(0.05f, b2GetTuningValues().m_ContactOffset);
        DestroySingleObject(settings);
    }
}

TEST_F(Physics2DSettingsTest, TheStoredFormReadsBackFieldForField)
{
    Physics2DSettings* settings = MakeSettings();
    settings->Reset();
    // The values set here differ from the defaults, so a field lost in storing or reading shows up
    // as its default below.
    settings->m_Gravity = Vector2f(1.5f, -3.0f);
    settings->m_MaxRotationSpeed = 90.0f;
    settings->m_JobOptions.useConsistencySorting = true;
    settings->m_JobOptions.m_IslandSolverContactsPerJob = 7;
    settings->m_ReuseCollisionCallbacks = true;
    // Clears bit 0 of word 3 alone, leaving word 0 full, which makes the two directions of the
    // pair give different answers below.
    settings->m_LayerCollisionMatrix[3] = 0xFFFFFFFEu;
    // No Reset on this object: its matrix starts empty, so the 32 words found later can only come
    // from the stored data.
    Physics2DSettings* read = MakeSettings();
    // AwakeFromLoad is left out, so the comparison sees the values as read, before any clamp.
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*settings), *read);
    EXPECT_EQ(1.5f, read->m_Gravity.x);
    EXPECT_EQ(90.0f, read->m_MaxRotationSpeed);
    EXPECT_TRUE(read->m_JobOptions.useConsistencySorting);
    EXPECT_EQ(7, read->m_JobOptions.m_IslandSolverContactsPerJob);
    EXPECT_TRUE(read->m_ReuseCollisionCallbacks);
    ASSERT_EQ(32u, read->m_LayerCollisionMatrix.size());
    EXPECT_TRUE(read->GetIgnoreLayerCollision(3, 0));
    // The reverse pair reads word 0, where bit 3 is still set; storing does not mirror the matrix.
    EXPECT_FALSE(read->GetIgnoreLayerCollision(0, 3));
    DestroySingleObject(read);
    DestroySingleObject(settings);
}

TEST_F(Physics2DSettingsTest, ALayerOutsideTheMatrixIsAnErrorAndNotIgnored)
{
    Physics2DSettings* settings = MakeSettings();
    settings->Reset();
    // With word 0 cleared, layer 0 ignores every valid layer. A false for {0, 32} therefore comes
    // from the range check and not from the matrix.
    settings->m_LayerCollisionMatrix[0] = 0;
    TestConsoleCapture console;
    // One layer below the range, then the first number past it as the second and as the first
    // argument.
    const int32_t bad[][2] = {{-1, 0}, {0, 32}, {32, 5}};
    for (const auto& layers : bad)
        EXPECT_FALSE(settings->GetIgnoreLayerCollision(layers[0], layers[1]));
    // This finds the message at least once; it does not count one for each bad pair.
    EXPECT_NE(std::string::npos, console.GetText().find("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
    // A valid pair on the same cleared word answers true, in contrast to the rejected ones.
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(0, 5));
    DestroySingleObject(settings);
}

TEST_F(Physics2DSettingsTest, WordsMissingFromAShortStoredMatrixCountAsColliding)
{
    // A constructed object has no matrix until Reset or loading.
    Physics2DSettings* settings = MakeSettings();
    ASSERT_TRUE(settings->m_LayerCollisionMatrix.empty());
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(0, 1));
    settings->Reset();
    // An empty stored matrix replaces the 32 words from Reset, and nothing on the load path fills
    // it up again.
    LoadField(*settings, "m_LayerCollisionMatrix", dynamic_array<uint32_t>(kMemTempAlloc));
    EXPECT_TRUE(settings->m_LayerCollisionMatrix.empty());
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(0, 1));
    dynamic_array<uint32_t> twoWords(kMemTempAlloc);
    twoWords.push_back(0xFFFFFFFFu);
    // 0xFFFFFFF7 ends in the bits 0111, so only bit 3 is clear: layer 1 ignores layer 3 and
    // collides with the rest.
    twoWords.push_back(0xFFFFFFF7u);
    LoadField(*settings, "m_LayerCollisionMatrix", twoWords);
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(1, 3));
    // Word 5 is beyond the two stored words, so the pair counts as colliding although its bit 3
    // was never stored.
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(5, 3));
    // The highest valid layer on both sides passes the range check and then meets the same missing
    // word rule.
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(31, 31));
    DestroySingleObject(settings);
}
