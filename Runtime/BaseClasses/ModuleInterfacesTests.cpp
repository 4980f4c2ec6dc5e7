// The module interface slots and the module messages.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

// Another definition of a module message with another parameter type.
MessageIdentifier kConflictingJointBreak("OnJointBreak", MessageIdentifier::kSendToScripts, "int");

namespace
{
// An interface slot outlives a single test, so this passes only while no linked module has
// installed itself and the tests that fill a slot empty it again.
TEST(ModuleInterfaces, EverySlotIsNullWithoutItsModule)
{
    // Storing the getters' results as untyped pointers lets one loop check unrelated interfaces. A
    // failure prints the position in this list, so "slot 4" is GetIAnimation.
    const void* slots[] = {GetIIMGUI(),
                           GetIPhysics(),
                           GetTextRenderingModule(),
                           GetIPhysicsSimulationCallbacks(),
                           GetIAnimation(),
                           GetIPlayerPauseListener(),
                           GetICaptureScreenshot(),
                           GetTerrainModuleInterface(),
                           GetIWind(),
                           GetIPlayerFrameCallbacks(),
                           GetIAudioExtension(),
                           GetIParticleSystem(),
                           GetIPhysics2D(),
                           GetIRaycast(),
                           GetICullingExtension(),
                           GetAssetBundleInterface(),
                           GetIAudio(),
                           GetIPhysicsManagerExtension(),
                           GetIEnlighten(),
                           GetIVRDevice()};
    for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        EXPECT_EQ(nullptr, slots[i]) << "slot " << i;
}

TEST(ModuleInterfaces, AModuleInstallsAndClearsItsInterface)
{
    // Only the address matters: nothing calls through the interface, so any non-null pointer will
    // do.
    int stand_in = 0;
    IAnimation* animation = reinterpret_cast<IAnimation*>(&stand_in);
    SetIAnimation(animation);
    EXPECT_EQ(animation, GetIAnimation());
    // Filling one slot must leave the others alone.
    EXPECT_EQ(nullptr, GetIPhysics());
    // The slot has to be cleared before the local goes out of scope, or it would keep a dangling
    // pointer and break the null check above in a repeated run.
    SetIAnimation(nullptr);
    EXPECT_EQ(nullptr, GetIAnimation());
}

class ModuleMessagesTest : public SceneGraphTest
{
};

TEST_F(ModuleMessagesTest, TheModuleMessagesAreRegisteredWithTheirParametersAndOptions)
{
    struct Expected
    {
        const MessageIdentifier* message;
        const char* name;
        const char* parameter; // a type name, or null for none
        // Compared as a whole value, so an extra flag fails as surely as a missing one.
        int32_t options;
    };
    const Expected table[] = {
        {&kOnTriggerEnter, "OnTriggerEnter", "Collider", 1},
        {&kOnTriggerExit, "OnTriggerExit", "Collider", 1},
        {&kOnTriggerStay, "OnTriggerStay", "Collider", 9},
        {&kOnCollisionEnter, "OnCollisionEnter", "Collision", 9},
        {&kOnCollisionExit, "OnCollisionExit", "Collision", 9},
        {&kOnCollisionStay, "OnCollisionStay", "Collision", 9},
        {&kOnJointBreak, "OnJointBreak", "float", 1},
        {&kOnDidVelocityChange, "OnDidVelocityChange", "Vector3f", 12},
        {&kOnAnimatorMove, "OnAnimatorMove", nullptr, 13},
        {&kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", "RootMotionData", 0},
        {&kOnAnimatorIK, "OnAnimatorIK", "int", 13},
        {&kOnParticleCollision, "OnParticleCollision", "GameObject", 1},
        {&kOnParticleTrigger, "OnParticleTrigger", nullptr, 1},
        {&kOnParticleSystemStopped, "OnParticleSystemStopped", nullptr, 1},
    };
    for (const Expected& expected : table)
    {
        SCOPED_TRACE(expected.name);
        const MessageIdentifier& message = *expected.message;
        EXPECT_STREQ(expected.name, message.messageName);
        EXPECT_EQ(expected.options, message.options);
        EXPECT_EQ(nullptr, message.scriptParameterName);
        // A parameter class that no module registered (the collider) resolves to nothing.
        const ClassType* parameter = expected.parameter != nullptr ? GetTypeManager().FindByName(expected.parameter) : nullptr;
        EXPECT_EQ(parameter, message.parameterType);
        // The comparison above also passes when both sides are null, so a named parameter must be
        // shown to resolve as well. "float" has to yield a type here, while OnAnimatorMove, which
        // has no parameter, skips the check.
        if (expected.parameter != nullptr && strcmp(expected.parameter, "Collider") != 0)
        {
            EXPECT_NE(nullptr, message.parameterType);
        }
        // The index is used for a lookup next, so a negative one ends the whole test, including
        // the remaining rows.
        ASSERT_GE(message.messageIndex, 0);
        // Identity is compared, not the name: two definitions are called OnJointBreak, and the
        // index must lead back to kOnJointBreak.
        EXPECT_EQ(&message, &GetMessageByIndex(message.messageIndex));
        // Checked in both directions: a message with the bit needs a non-zero mask, and one
        // without it needs a zero mask.
        EXPECT_EQ((expected.options & MessageIdentifier::kHasSupportedMessageBit) != 0, message.GetSupportedMessageMask() != 0);
    }
    EXPECT_EQ(std::string::npos, GetSceneGraphStartupLog().find("OnTrigger"));
    EXPECT_EQ(std::string::npos, GetSceneGraphStartupLog().find("OnCollision"));
}

// Relies on kConflictingJointBreak at the top, which gives "int" where the module message has
// "float". The report is searched for in the start-up log because the clash is found there, not
// during the test.
TEST_F(ModuleMessagesTest, ADefinitionWithAnotherParameterTypeIsReported)
{
    EXPECT_NE(std::string::npos, GetSceneGraphStartupLog().find("There are conflicting definitions of the message: OnJointBreak."));
}
}
