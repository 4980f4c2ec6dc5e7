// The physics module's set-up, the kit's error stream, the physics settings and their stored
// forms, and the scenes with the filter shader.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using physics_test::EnsureKit;
using physics_test::LogCapture;
using physics_test::Logged;
using physics_test::MakeManager;
using physics_test::ManagerInSlot;

namespace
{
// The tests run on the object model's test environment, which registers the classes: the library
// binds in the static initialisation pass before it.
StaticInitCleanupRegistration s_PhysicsTestLibrary([](void*) { RegisterPhysicsLibrary(); }, nullptr, 0);

// Older stored layouts of the settings, as far as the tests read them.
struct StoredVersion3
{
    // True by default, and the version 3 test also stores false, because this flag is turned into
    // a number on reading: true gives m_ContactsGeneration 1, false gives 0.
    bool pcm = true;
    // Both counts lie outside the 1 to 255 range that SetSolverIterations keeps, one on each side,
    // so a read must turn 0 into 1 and 300 into 255.
    int32_t iterations = 0, velocityIterations = 300;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version steers the read: only a stored version of exactly 3 makes
        // PhysicsManager::Transfer look for m_EnablePCM in place of m_ContactsGeneration.
        transfer.SetVersion(3);
        transfer.Transfer(iterations, "m_DefaultSolverIterations");
        // PhysicsManager::Transfer asks for m_DefaultSolverVelocityIterations only, so this value
        // arrives only if the old name is matched to the new one during the lookup.
        transfer.Transfer(velocityIterations, "m_SolverVelocityIterationCount");
        transfer.Transfer(pcm, "m_EnablePCM");
        transfer.Align();
    }
};

// Stores both spellings of one setting with different values, so the result tells which was read:
// 3 means the misspelt field, 4 the correct one, and 7 means that neither was used.
struct StoredWithMaxAngularSpeed
{
    int32_t version = 10;
    float misspelt = 3.0f, spelt = 4.0f;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(misspelt, "m_DefaultMaxAngluarSpeed");
        transfer.Transfer(spelt, "m_DefaultMaxAngularSpeed");
    }
};

// Leaves m_AutoSyncTransforms out on purpose: whatever the member holds after a read then comes
// from the version rule or from its earlier value, not from the data.
struct StoredWithoutAutoSync
{
    int32_t version = 7;
    // Zero is refused by SetDefaultContactOffset, through which the read stores this field, so
    // each read of this form logs one error and keeps the old offset.
    float contactOffset = 0.0f;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    }
};
} // namespace

// Each report passes straight to the stream, and the capture shows what reaches the log. The
// entries are cleared between the steps, so every count belongs to one report alone.
TEST(PhysicsErrorStream, DropsWarningsCutsLongTextsAndLogsInfoPlainFirst)
{
    ErrorStream stream;
    LogCapture capture;
    stream.reportError(physx::PxErrorCode::eDEBUG_WARNING, "warning", "kit.cpp", 1);
    stream.reportError(physx::PxErrorCode::ePERF_WARNING, "slow", "kit.cpp", 2);
    EXPECT_TRUE(capture.entries.empty());

    // One info report makes two entries: a plain one with the prefix and the module's own file
    // name, then an error that carries the file and line given by the kit.
    stream.reportError(physx::PxErrorCode::eDEBUG_INFO, "info", "kit.cpp", 3);
    ASSERT_EQ(capture.entries.size(), 2u);
    EXPECT_EQ(capture.entries[0].message, "[Physics.PhysX] info");
    EXPECT_EQ(capture.entries[0].mode & kModeLog, kModeLog);
    EXPECT_EQ(capture.entries[0].file, "Modules/Physics/PhysicsManager");
    EXPECT_EQ(capture.entries[1].mode & kModeError, kModeError);
    EXPECT_EQ(capture.entries[1].file, "kit.cpp");
    EXPECT_EQ(capture.entries[1].line, 3);

    capture.entries.clear();
    stream.reportError(physx::PxErrorCode::eINVALID_PARAMETER, "bad", "kit.cpp", 4);
    ASSERT_EQ(capture.entries.size(), 1u);
    EXPECT_EQ(capture.entries[0].message, "[Physics.PhysX] bad");

    capture.entries.clear();
    // Far longer than the stream lets through: of the 20000 characters, a logged message of 10239
    // remains.
    const std::string longText(20000, 'x');
    stream.reportError(physx::PxErrorCode::eINVALID_OPERATION, longText.c_str(), "kit.cpp", 5);
    ASSERT_EQ(capture.entries.size(), 1u);
    EXPECT_EQ(capture.entries[0].message.size(), 10239u);

    // a manager that turned kit messages off silences them once the module is set up
    EnsureKit();
    ManagerInSlot slot;
    slot.manager->SetKitMessagesEnabled(false);
    capture.entries.clear();
    stream.reportError(physx::PxErrorCode::eINVALID_PARAMETER, "bad", "kit.cpp", 6);
    EXPECT_TRUE(capture.entries.empty());
    // The same kind of report is logged again, which shows that the silence came from the flag and
    // ends with it.
    slot.manager->SetKitMessagesEnabled(true);
    stream.reportError(physx::PxErrorCode::eINVALID_PARAMETER, "bad", "kit.cpp", 7);
    EXPECT_EQ(capture.entries.size(), 1u);
}

TEST(PhysicsModule, InitializingTwiceMakesOneModuleAndTheHostChoosesTheTransport)
{
    // The count is compared with its value on entry, since other tests in the same process may
    // already have created the module.
    const int32_t before = GetPhysicsModuleCreationCount();
    InitializePhysicsModule(nullptr);
    InitializePhysicsModule(nullptr);
    EXPECT_EQ(GetPhysicsModuleCreationCount(), before + 1);
    EXPECT_NE(GetIPhysics(), nullptr);
    // the set-up installs the scene queries behind the raycast interface and the script calls
    EXPECT_NE(GetPhysicsQueryForward().raycast, nullptr);
    EXPECT_NE(GetPhysicsQueryForward().sweepSphereAgainstShape, nullptr);
    EXPECT_NE(GetPhysicsQueryForward().cookMeshToBytes, nullptr);
    // One clean-up is enough after two set-ups: the set-ups are not counted, and both the
    // interface and the installed query functions are gone afterwards.
    CleanupPhysicsModule(nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    EXPECT_EQ(GetPhysicsQueryForward().raycast, nullptr);

    // The prefix "file:" in either letter case selects the file transport and anything else is
    // taken as a host. "fil" is shorter than the prefix and must not match it.
    EXPECT_EQ(SelectPvdTransport("FILE:capture.pxd2"), PvdTransportKind::kFile);
    EXPECT_EQ(SelectPvdTransport("file:x"), PvdTransportKind::kFile);
    EXPECT_EQ(SelectPvdTransport("127.0.0.1"), PvdTransportKind::kSocket);
    EXPECT_EQ(SelectPvdTransport("fil"), PvdTransportKind::kSocket);
    // Of the combinations asked here, only a set first flag with a clear second one allows a
    // transport.
    EXPECT_FALSE(ShouldCreatePvdTransport(true, true));
    EXPECT_TRUE(ShouldCreatePvdTransport(true, false));
    EXPECT_FALSE(ShouldCreatePvdTransport(false, false)) << "this kit has no visual debugger";
}

// Particle systems read the world's gravity through the module: the settings' gravity, or the
// settings' default while there are none.
TEST(PhysicsModule, GravityIsThePhysicsSettingsGravity)
{
    EnsureKit();
    // GetIPhysics is null after a clean-up, so the module must be set up before its gravity can be
    // asked for. The kit alone does not provide the interface.
    InitializePhysicsModule(nullptr);
    {
        // The inner block ends the slot's lifetime before the module is cleaned up.
        physics_test::ManagerInSlot slot;
        // Three different components with mixed signs, so a swapped axis or a lost sign would
        // show.
        slot.manager->m_Gravity = Vector3f(1.0f, -2.0f, 3.0f);
        EXPECT_EQ(Vector3f(1.0f, -2.0f, 3.0f), GetIPhysics()->GetGravity());
    }
    CleanupPhysicsModule(nullptr);
}

TEST(PhysicsManager, LayersOutsideTheMatrixAndAZeroContactOffsetAreRefusedWithAnError)
{
    // Needed before the offset checks: without the kit SetDefaultContactOffset returns without
    // storing or logging, and the expected error would not appear.
    EnsureKit();
    PhysicsManager* manager = MakeManager();
    // Clears bit 5 of row 3 and leaves the others set. A cleared bit means that the pair is
    // ignored, so (3, 5) answers true, while (5, 3) reads the untouched row 5 and answers false.
    manager->m_LayerCollisionMatrix[3] = ~(1u << 5);
    EXPECT_TRUE(manager->GetIgnoreCollision(3, 5));
    EXPECT_FALSE(manager->GetIgnoreCollision(5, 3)) << "only row a is read";
    EXPECT_FALSE(manager->GetIgnoreCollision(3, 4));
    {
        LogCapture capture;
        // 32 is the first layer past the end and -1 the last before the start. The answer false is
        // also that of a colliding pair, so the log entry is the only sign of a bad layer.
        EXPECT_FALSE(manager->GetIgnoreCollision(32, 0));
        EXPECT_FALSE(manager->GetIgnoreCollision(0, -1));
        ASSERT_EQ(capture.entries.size(), 2u);
        EXPECT_EQ(capture.entries[0].message, "layer numbers must be between 0 and 31");
    }
    {
        LogCapture capture;
        manager->SetDefaultContactOffset(0.0f);
        ASSERT_EQ(capture.entries.size(), 1u);
        EXPECT_EQ(capture.entries[0].message, "The default contact offset must be greater than zero");
        EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    }
    manager->SetDefaultContactOffset(0.05f);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.05f);
    DestroySingleObject(manager);
}

TEST(PhysicsManager, OlderStoredSettingsUpgradeAndIterationCountsAreClamped)
{
    EnsureKit();
    PhysicsManager* manager = MakeManager();
    EXPECT_EQ(manager->m_ContactsGeneration, 1);
    // Neither the default 1 nor a result the upgrade can give, so the 1 expected after the read
    // must come from the stored flag.
    manager->m_ContactsGeneration = 5;
    StoredVersion3 version3;
    serialize_test::ReadObjectTolerantly(serialize_test::Store(version3), *manager);
    EXPECT_EQ(manager->m_ContactsGeneration, 1) << "version 3: m_EnablePCM true";
    EXPECT_EQ(manager->m_DefaultSolverIterations, 1);
    EXPECT_EQ(manager->m_DefaultSolverVelocityIterations, 255) << "read under its old name and clamped";
    version3.pcm = false;
    serialize_test::ReadObjectTolerantly(serialize_test::Store(version3), *manager);
    EXPECT_EQ(manager->m_ContactsGeneration, 0);

    struct Case
    {
        int32_t version;
        float expected;
    };
    // Version 10 takes the fixed 7 and reads neither field, 11 and 12 read the misspelt field and
    // get 3, and 13 reads the correct one and gets 4.
    for (const Case& c : {Case{10, 7.0f}, Case{11, 3.0f}, Case{12, 3.0f}, Case{13, 4.0f}})
    {
        // Set again for every case to a value that none expects. Without it version 12 would pass
        // on the 3 left by version 11 even if nothing were read.
        manager->m_DefaultMaxAngularSpeed = 50.0f;
        StoredWithMaxAngularSpeed stored;
        stored.version = c.version;
        serialize_test::ReadObjectTolerantly(serialize_test::Store(stored), *manager);
        EXPECT_FLOAT_EQ(manager->m_DefaultMaxAngularSpeed, c.expected) << "version " << c.version;
    }

    // 7 is the last version for which the read turns the setting on before it looks for the field.
    // At 13 the missing field leaves the member as it was.
    for (int32_t version : {7, 13})
    {
        // Must start as false: only then does the true expected for version 7 prove that the
        // upgrade rule ran.
        manager->m_AutoSyncTransforms = false;
        StoredWithoutAutoSync stored;
        stored.version = version;
        LogCapture capture;
        serialize_test::ReadObjectTolerantly(serialize_test::Store(stored), *manager);
        EXPECT_EQ(manager->m_AutoSyncTransforms, version == 7) << "version " << version;
        // The many other settings this form lacks add no errors, because TransferField returns
        // without a note when a field is not found.
        ASSERT_EQ(capture.entries.size(), 1u) << "a stored zero contact offset is refused";
        EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    }

    // its own form reads back
    manager->m_Gravity = Vector3f(1, 2, 3);
    manager->m_LayerCollisionMatrix[7] = 0x1234;
    manager->m_WorldSubdivisions = 3;
    manager->m_DefaultMaxAngularSpeed = 30.0f;
    // A second manager with default values, so the numbers checked below can only have come
    // through the stored form.
    PhysicsManager* read = MakeManager();
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*manager), *read);
    EXPECT_EQ(read->m_Gravity, Vector3f(1, 2, 3));
    EXPECT_EQ(read->m_LayerCollisionMatrix[7], 0x1234u);
    EXPECT_EQ(read->m_WorldSubdivisions, 3);
    EXPECT_FLOAT_EQ(read->m_DefaultMaxAngularSpeed, 30.0f);
    DestroySingleObject(read);
    DestroySingleObject(manager);
}

TEST(PhysicsScenes, HandlesCountUpAndAreNeverReused)
{
    EnsureKit();
    const PhysicsSceneHandle first = PhysicsManager::CreatePhysicsScene();
    ASSERT_NE(PhysicsManager::GetPhysicsScene(first), nullptr);
    EXPECT_NE(PhysicsManager::GetPhysicsScene(first)->GetKitScene(), nullptr);
    EXPECT_FALSE(PhysicsManager::IsDefaultPhysicsScene(first));
    EXPECT_TRUE(PhysicsManager::IsDefaultPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle()));
    PhysicsManager::ReleasePhysicsScene(first);
    // A released handle finds nothing, so code that still holds one gets null and must check for
    // it.
    EXPECT_EQ(PhysicsManager::GetPhysicsScene(first), nullptr);
    const PhysicsSceneHandle second = PhysicsManager::CreatePhysicsScene();
    // The number goes on from the released handle instead of filling the gap, so an old handle
    // cannot come to mean a newer scene.
    EXPECT_EQ(second, first + 1);
    PhysicsManager::ReleasePhysicsScene(second);
}

TEST(PhysicsScenes, TheFilterShaderSuppressesMarksTriggersAndAddsContinuousContacts)
{
    // One pair of shapes and the outcome expected. In word 0 the low bits hold the layer and the
    // bits from 8 up the wanted reports. Word 2 marks static (1) or dynamic (2) and the collision
    // mode (4 or 8).
    struct Case
    {
        physx::PxU32 word2A, word2B;
        bool triggerA;
        physx::PxU32 word0A;
        bool suppressed;
        physx::PxPairFlags flags;
    };
    // Report bits come back shifted down by 8 and are added to the base flags: (4 | 8 | 0x200) <<
    // 8 is 0x20C00, which gives 0x20C, and with 0x401 the pair gets 0x60D. A continuous pair gets
    // 0x401 | 0x801, which is 0xC01.
    const Case cases[] = {
        {0x20 | 2, 0x20 | 2, false, 0, true, 0},            // both 0x20
        {0x20 | 2, 2, false, 0, false, 0x401},              // one 0x20
        {0x10, 2, false, 0, true, 0},                       // 0x10 on either
        {2, 1, true, (4 | 16) << 8, false, 0x414 | 4 | 16}, // a trigger with report bits
        {2, 1, false, (4 | 8 | 0x200) << 8, false, 0x401 | 4 | 8 | 0x200},
        {2 | 4, 1, false, 0, false, 0x401 | 0x801}, // continuous against static
        {2 | 4, 2, false, 0, false, 0x401},         // mode 1 against dynamic: discrete
        {2 | 8, 2, false, 0, false, 0x401 | 0x801}, // continuous against dynamic
    };
    for (const Case& c : cases)
    {
        physx::PxPairFlags flags = 0;
        // Only the first object is ever passed as a trigger, and both layers are 0, so the matrix
        // plays no part in the table's outcomes beyond that one pair.
        const physx::PxFilterFlags result =
            PhysicsFilterShader(c.triggerA ? physx::PxFilterObjectAttributes(physx::PxFilterObjectFlag::eTRIGGER) : 0u,
                                physx::PxFilterData(c.word0A, 0, c.word2A, 0),
                                0,
                                physx::PxFilterData(0, 0, c.word2B, 0),
                                flags,
                                nullptr,
                                0);
        EXPECT_EQ((result & physx::PxFilterFlag::eSUPPRESS) != 0, c.suppressed) << c.word2A << " " << c.word2B;
        // Pair flags mean nothing for a suppressed pair, so the zeros in those rows of the table
        // are not compared.
        if (!c.suppressed)
        {
            EXPECT_EQ(flags, c.flags) << c.word2A << " " << c.word2B;
        }
    }
    // layers the manager's matrix separates
    ManagerInSlot slot;
    // Clears bit 9 of row 2, the row of the first object's layer. The pair below is dynamic
    // against static without reports, which would otherwise collide, so only the matrix can
    // suppress it.
    slot.manager->m_LayerCollisionMatrix[2] = ~(1u << 9);
    physx::PxPairFlags flags = 0;
    EXPECT_EQ(PhysicsFilterShader(0, physx::PxFilterData(2, 0, 2, 0), 0, physx::PxFilterData(9, 0, 1, 0), flags, nullptr, 0),
              physx::PxFilterFlag::eSUPPRESS);
}

TEST(PhysicsScenes, RegionsComeFromTheSubdivisionsAndAnEmptySceneRecreatedKeepsItsHandle)
{
    EnsureKit();
    ManagerInSlot slot;
    // Has to be set before the scene is created, as the regions are laid out then. With the
    // default 8 subdivisions there are 8 * 8 = 64 of them.
    slot.manager->m_BroadphaseType = 1;
    const PhysicsSceneHandle regions = PhysicsManager::CreatePhysicsScene();
    EXPECT_EQ(PhysicsManager::GetPhysicsScene(regions)->GetRegionCount(), 64u);
    EXPECT_EQ(PhysicsManager::GetPhysicsScene(regions)->GetKitScene()->getNbBroadPhaseRegions(), 64u);
    PhysicsManager::ReleasePhysicsScene(regions);
    // Back to the type without regions, so the next scene expects a region count of 0.
    slot.manager->m_BroadphaseType = 0;

    const PhysicsSceneHandle handle = PhysicsManager::CreatePhysicsScene();
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(handle);
    EXPECT_EQ(scene->GetRegionCount(), 0u);
    slot.manager->m_Gravity = Vector3f(0, -3, 0);
    slot.manager->m_BounceThreshold = 5;
    slot.manager->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FLOAT_EQ(scene->GetKitScene()->getBounceThresholdVelocity(), 5.0f);
    // A precondition for the next step: RecreateEmptyPhysicsScenes passes over a scene that still
    // holds actors.
    EXPECT_TRUE(scene->IsKitSceneEmpty());
    // as the unload of a level's objects runs it
    ASSERT_TRUE(GlobalCallbacks::Get().levelObjectsUnloaded.IsRegistered(&PhysicsManager::RecreateEmptyPhysicsScenes));
    GlobalCallbacks::Get().levelObjectsUnloaded.Invoke();
    // The PhysicsScene object stays the same and only the kit scene inside it is replaced. Holders
    // of the handle or of this pointer are unaffected, but a kit scene pointer kept across the
    // call would be stale.
    ASSERT_EQ(PhysicsManager::GetPhysicsScene(handle), scene);
    // The new kit scene starts with a threshold of 2 rather than the 5 that AwakeFromLoad had
    // passed on, which proves the replacement. Gravity is taken from the settings at creation.
    EXPECT_FLOAT_EQ(scene->GetKitScene()->getBounceThresholdVelocity(), 2.0f);
    EXPECT_FLOAT_EQ(scene->GetKitScene()->getGravity().y, -3.0f);
    EXPECT_EQ(scene->GetKitScene()->getSimulationEventCallback() != nullptr, true);
    PhysicsManager::ReleasePhysicsScene(handle);
}

namespace
{
// Mixes two fields that cannot be converted, a whole number for a vector and a text for a count,
// with two good ones, so that skipping and reading are seen in the same pass.
struct StoredWrongTypes
{
    int32_t gravity = 5;
    float bounce = 7.0f;
    core::string iterations = "many";
    int32_t subdivisions = 3;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(13);
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(bounce, "m_BounceThreshold");
        transfer.Transfer(iterations, "m_DefaultSolverIterations");
        transfer.Transfer(subdivisions, "m_WorldSubdivisions");
    }
};
} // namespace

namespace
{
// How often the log names the settings object as not read completely.
size_t CountIncompleteReadErrors(const std::vector<Logged>& entries)
{
    // Matches the message text and not just the error mode, so other errors, such as a refused
    // contact offset, are not counted.
    size_t count = 0;
    for (const Logged& entry : entries)
        if (entry.mode & kModeError && entry.message.find("The physics settings 'PhysicsManager' could not be read completely") != std::string::npos)
            ++count;
    return count;
}
} // namespace

TEST(PhysicsManager, WrongTypedOrTruncatedStoredSettingsGiveOneErrorNamingThemAndTheRestLoads)
{
    EnsureKit();
    PhysicsManager* manager = MakeManager();
    StoredWrongTypes wrong;
    {
        LogCapture capture;
        serialize_test::ReadObjectTolerantly(serialize_test::Store(wrong), *manager);
        // Both fields call Note, which keeps the first problem, and Transfer reports once after
        // its last field.
        EXPECT_EQ(CountIncompleteReadErrors(capture.entries), 1u) << "two wrong fields, one error";
    }
    EXPECT_FLOAT_EQ(manager->m_Gravity.y, -9.81f) << "a field of another type is left as it was";
    EXPECT_EQ(manager->m_DefaultSolverIterations, 6);
    // This field and the subdivisions are stored after unusable ones and still load: a wrong type
    // skips one field, whereas truncated data sets cut and ends the reading.
    EXPECT_FLOAT_EQ(manager->m_BounceThreshold, 7.0f);
    EXPECT_EQ(manager->m_WorldSubdivisions, 3);

    // These values all differ from the defaults (0.01, 6, 8 and 50), so a field that was read can
    // be told from one that kept its default.
    manager->m_DefaultContactOffset = 0.05f;
    manager->m_DefaultSolverIterations = 9;
    manager->m_WorldSubdivisions = 4;
    manager->m_DefaultMaxAngularSpeed = 30.0f;
    const serialize_test::StoredForm form = serialize_test::StoreObject(*manager);
    // The sizes run from no data at all to one byte short. The last one cuts into the maximum
    // angular speed, the final field of Transfer, so everything before it is still read.
    for (size_t size : {size_t(0), size_t(7), size_t(20), size_t(100), form.bytes.size() - 1})
    {
        LogCapture capture;
        bool outOfBounds = false;
        // A fresh manager for each size, otherwise values from one read would remain and hide what
        // the next one left alone.
        PhysicsManager* read = MakeManager();
        serialize_test::ReadTolerantly(
            form.tree, form.bytes, [&](SafeBinaryRead& t) { read->VirtualRedirectTransfer(t); }, kNoTransferInstructionFlags, &outOfBounds, size);
        EXPECT_TRUE(outOfBounds) << size;
        EXPECT_EQ(CountIncompleteReadErrors(capture.entries), 1u) << size;
        // Holds whether the count was read (9) or kept (6). A zero here would mean that a
        // half-read value had been stored.
        EXPECT_GE(read->m_DefaultSolverIterations, 1) << size;
        EXPECT_LE(read->m_DefaultSolverIterations, 255) << size;
        EXPECT_GT(read->GetDefaultContactOffset(), 0.0f) << size;
        // the field the data ends in and those after it keep their defaults, not zeros
        EXPECT_FLOAT_EQ(read->m_DefaultMaxAngularSpeed, 50.0f) << size;
        // The layer matrix before this field takes 32 * 4 = 128 bytes, so the sizes up to 100 end
        // too early and keep 8. Only the form that is one byte short delivers 4.
        EXPECT_TRUE(read->m_WorldSubdivisions == 8 || read->m_WorldSubdivisions == 4) << size;
        EXPECT_FLOAT_EQ(read->m_Gravity.y, -9.81f) << size;
        DestroySingleObject(read);
    }
    {
        LogCapture capture;
        PhysicsManager* read = MakeManager();
        serialize_test::ReadObjectTolerantly(form, *read);
        EXPECT_EQ(CountIncompleteReadErrors(capture.entries), 0u) << "whole data reads silently";
        EXPECT_FLOAT_EQ(read->m_DefaultMaxAngularSpeed, 30.0f);
        EXPECT_EQ(read->m_WorldSubdivisions, 4);
        DestroySingleObject(read);
    }
    DestroySingleObject(manager);
}

TEST(PhysicsScenes, BodiesGoToTheListOfTheirDepthAndTheDeepestShareTheLast)
{
    EnsureKit();
    const char* const components[] = {"Transform", nullptr};
    std::vector<GameObject*> chain;
    // Makes 71 objects, each the child of the one before, so chain[i] lies i levels below the
    // root.
    for (int i = 0; i <= 70; ++i)
    {
        chain.push_back(&CreateGameObjectWithComponents("Link", components));
        if (i > 0)
        {
            ASSERT_TRUE(chain[size_t(i)]->QueryComponent<Transform>()->SetParent(chain[size_t(i) - 1]->QueryComponent<Transform>()));
        }
    }
    PhysicsScene scene(99);
    // The lists link these nodes by address. Declared after the scene, they are destroyed before
    // it.
    PhysicsBodyNode root, deep, deeper, middle;
    scene.RegisterBodyByDepth(root, *chain[0]->QueryComponent<Transform>());
    // Depth 70 is beyond the last list, 63, and is put there. The next node has a true depth of
    // 63, so both share that list.
    scene.RegisterBodyByDepth(deep, *chain[70]->QueryComponent<Transform>());
    scene.RegisterBodyByDepth(deeper, *chain[63]->QueryComponent<Transform>());
    scene.RegisterBodyByDepth(middle, *chain[5]->QueryComponent<Transform>());
    EXPECT_EQ(scene.GetDepthList(0).next, &root);
    EXPECT_EQ(scene.GetDepthList(5).next, &middle);
    EXPECT_EQ(scene.GetDepthList(63).next, &deeper) << "the latest at the front";
    EXPECT_EQ(scene.GetDepthList(63).next->next, &deep);
    // moved: it leaves the list it was in
    scene.RegisterBodyByDepth(middle, *chain[1]->QueryComponent<Transform>());
    // Registering again unlinks the node first. Left in both lists, a node with a single set of
    // links would corrupt the old one.
    EXPECT_FALSE(scene.GetDepthList(5).IsLinked());
    EXPECT_EQ(scene.GetDepthList(1).next, &middle);
    DestroyObjectNow(chain[0]); // with its children
}
