// The sprite-atlas manager and its scripts: the frame step "EarlyUpdate/SpriteAtlasManagerUpdate"
// asks the managed "RequestAtlas" for each missing tag, a listener's registration comes back
// through the script call "Register" and announces the atlas through "PostRegisteredAtlas". The
// atlas is the engine's; the sprites that wait are only their instance IDs here (the executable
// stands in for the sprite class).
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
std::vector<std::string> Messages(const ScopedLogCapture& capture)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

dynamic_array<core::string> Tags(const char* tag)
{
    dynamic_array<core::string> tags(kMemTempAlloc);
    tags.push_back(core::string(tag));
    return tags;
}

class SpriteAtlasScripting : public ManagedCallerTest
{
protected:
    static void SetUpTestSuite() { GetMonoManager().RebuildClassIDToScriptingClass(); }
    void SetUp() override
    {
        m_SavedCallbacks = GetPlayerLoopCallbacks();
        InstallPlayerLoopCallbacks();
        m_Atlas = VZ_NEW(SpriteAtlas, kMemBaseObject)(kMemBaseObject);
        m_Atlas->AllocateAndRegisterInstanceID();
        m_Atlas->SetName("faces atlas");
    }
    void TearDown() override
    {
        Call("StopListening", {});
        DestroySingleObject(m_Atlas);
        GetPlayerLoopCallbacks() = m_SavedCallbacks;
        ManagedCallerTest::TearDown();
    }
    static std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects, std::initializer_list<const char*> strings = {})
    {
        return AnswerText(InvokeCaller("SpriteAtlasChecks", method, objects, strings));
    }
    static void Step()
    {
        PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
        PlayerLoopStepFunction step = callbacks.stepFunctions[FindPlayerLoopStep("EarlyUpdate/SpriteAtlasManagerUpdate")];
        ASSERT_NE(nullptr, step);
        step();
    }

    PlayerLoopCallbacks m_SavedCallbacks;
    SpriteAtlas* m_Atlas = nullptr;
};
}

// Two sprites missing one tag make one request at the next frame step; the listener registers the
// atlas, which the scripts then hear of once, and the tag's wait ends.
TEST_F(SpriteAtlasScripting, ARequestedTagIsAnsweredByARegistrationThatComesBack)
{
    m_Atlas->SetTag("faces");
    Call("Listen", {ScriptingWrapperFor(m_Atlas)}, {"register"});
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    manager.RecordRequest(900001, Tags("faces"));
    manager.RecordRequest(900002, Tags("faces"));
    Step();
    EXPECT_EQ("requested faces|registered faces atlas|", Call("TakeLog", {}));
    EXPECT_TRUE(manager.GetRequestedTags().empty());
    EXPECT_EQ(manager.GetWaitingSprites().end(), manager.GetWaitingSprites().find(core::string("faces")));
    const auto registered = manager.GetAtlasesByTag().find(core::string("faces"));
    ASSERT_NE(manager.GetAtlasesByTag().end(), registered);
    EXPECT_EQ(1u, registered->second.size());
    Step();
    EXPECT_EQ("", Call("TakeLog", {}));
}

// Without a listener the warning names the tag and the tag stays: the next frame asks nothing, the
// next miss (of another tag) asks it again first.
TEST_F(SpriteAtlasScripting, AnUnheardRequestWarnsAndIsAskedAgainAtTheNextMiss)
{
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    manager.RecordRequest(900011, Tags("lonely"));
    {
        ScopedLogCapture capture;
        Step();
        Step();
        EXPECT_EQ(std::vector<std::string>{"SpriteAtlasManager.atlasRequested wasn't listened to while lonely requested."}, Messages(capture));
    }
    manager.RecordRequest(900012, Tags("lonely2"));
    {
        ScopedLogCapture capture;
        Step();
        EXPECT_EQ(std::vector<std::string>{"SpriteAtlasManager.atlasRequested wasn't listened to while lonely requested."}, Messages(capture));
    }
    m_Atlas->SetTag("lonely");
    Call("Listen", {ScriptingWrapperFor(m_Atlas)}, {"register"});
    manager.RecordRequest(900013, Tags("lonely3"));
    Step();
    EXPECT_EQ("requested lonely|registered faces atlas|requested lonely2|registered faces atlas|requested lonely3|registered faces atlas|",
              Call("TakeLog", {}));
    EXPECT_TRUE(manager.GetRequestedTags().empty());
}

// A listener that throws is logged with the manager's text; the tag stays requested.
TEST_F(SpriteAtlasScripting, AThrowingListenerIsLoggedAndItsTagStays)
{
    Call("Listen", {ScriptingWrapperFor(m_Atlas)}, {"throw"});
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    manager.RecordRequest(900021, Tags("broken"));
    ScopedLogCapture capture;
    Step();
    const std::vector<std::string> messages = Messages(capture);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.")) << messages[0];
    EXPECT_NE(std::string::npos, messages[0].find("no atlas for broken")) << messages[0];
    ASSERT_EQ(1u, manager.GetRequestedTags().size());
    EXPECT_EQ(core::string("broken"), manager.GetRequestedTags()[0]);
    EXPECT_EQ("requested broken|", Call("TakeLog", {}));
}

// The script call's body: no sprite answers false and never reaches the lookup.
TEST_F(SpriteAtlasScripting, CanBindToWithoutASpriteIsFalse)
{
    EXPECT_FALSE(SpriteAtlas_CanBindTo(ScriptingWrapperFor(m_Atlas), nullptr));
}
