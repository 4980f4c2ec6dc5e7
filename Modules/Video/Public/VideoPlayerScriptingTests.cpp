// The video player as scripts see it, over the managed runtime this suite starts for itself (the
// other video tests run without one): every script call on a player whose native component was
// destroyed raises the empty NullReferenceException and leaves a live player as it was; the
// texture is null before preparation; Play right after Prepare delivers "started" before
// "prepare completed", in the update that makes the player prepared.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Bindings/DestroyedObjectCallTestSupport.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Threads/Thread.h"
#include "VzTestPaths.h"

namespace
{
MonoManager* s_Manager = nullptr;

class VideoPlayerScripting : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureVideoPlaybackServices();
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_Manager = new MonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.CoreModule.dll", "VuzadEngine.VideoModule.dll", kTestAssembly})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        s_Manager->RebuildClassIDToScriptingClass();
        // Earlier tests looked the event methods up without a runtime.
        ReleaseVideoScriptingClasses();
        BuildVideoScriptingClasses();
    }
    static void TearDownTestSuite()
    {
        ReleaseVideoScriptingClasses();
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
        // The later tests find no methods again rather than the runtime's old ones.
        TestConsoleCapture quiet;
        BuildVideoScriptingClasses();
    }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        EndVideoPlayback();
    }
    VideoPlayer& MakePlayer(const char* name)
    {
        const char* names[] = {"VideoPlayer", nullptr};
        TestConsoleCapture quiet;
        GameObject& object = CreateGameObjectWithComponents(name, names);
        m_Objects.push_back(&object);
        return *object.QueryComponent<VideoPlayer>();
    }
    // The text a VideoPlayerCalls method answers for the objects, "<raised>" when it raised.
    static std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects)
    {
        ScriptingInvocation invocation(TestMethod("VideoPlayerCalls", method, int32_t(objects.size())));
        for (ScriptingObjectPtr object : objects)
            invocation.AddObject(object);
        invocation.m_LogException = false;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr answer = invocation.Invoke(&exception);
        if (exception != nullptr)
            return "<raised>";
        return answer != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(answer)).c_str() : "";
    }

    NumberedVideoMedia::Scope m_Media;
    std::vector<GameObject*> m_Objects;
};
}

TEST_F(VideoPlayerScripting, EveryCallOnADestroyedPlayerRaisesAndALivePlayerStaysAsItWas)
{
    VideoPlayer& live = MakePlayer("Live");
    VideoPlayer& doomed = MakePlayer("Doomed");
    ScriptingObjectPtr liveWrapper = ScriptingWrapperFor(&live);
    ScriptingObjectPtr doomedWrapper = ScriptingWrapperFor(&doomed);
    ASSERT_NE(nullptr, liveWrapper);
    DestroyObjectNow(doomed.GetGameObject());
    m_Objects.pop_back();
    ExpectCallsOnDestroyedObjectRaise(TestMethod("VideoPlayerCalls", "Run", 3),
                                      doomedWrapper,
                                      liveWrapper,
                                      {"Play",
                                       "source=",
                                       "clip=",
                                       "texture",
                                       "Prepare",
                                       "isPrepared",
                                       "playOnAwake=",
                                       "Stop",
                                       "isPlaying",
                                       "EnableAudioTrack",
                                       "audioOutputMode=",
                                       "SetTargetAudioSource"});
    EXPECT_TRUE(live.GetPlayOnAwake());
    EXPECT_FALSE(live.GetPlayCondition(VideoPlayer::kConditionPlayRequested));
    EXPECT_EQ(nullptr, live.GetPlayback());
    EXPECT_TRUE(live.IsAudioTrackEnabled(0));
    EXPECT_EQ(VideoPlayer::kSourceClip, live.GetSource());
}

// Before any preparation, and after one that had no source to prepare, "texture" is null.
TEST_F(VideoPlayerScripting, TheTextureIsNullBeforePreparation)
{
    VideoPlayer& player = MakePlayer("Player");
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&player);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("True False", Call("TextureAndPrepared", {wrapper}));
    player.Prepare();
    EXPECT_EQ("True False", Call("TextureAndPrepared", {wrapper}));
}

// Play waits for the first frame: the update that finds the playback ready starts it from the
// preparation's end, so the scripts hear "started" first, then "prepare completed" with the
// player already prepared.
TEST_F(VideoPlayerScripting, PlayRightAfterPrepareDeliversStartedBeforePrepareCompleted)
{
    VideoPlayer& player = MakePlayer("Player");
    player.SetAudioOutputMode(VideoPlayer::kAudioNone);
    player.SetSource(VideoPlayer::kSourceURL);
    player.SetURL("clip.webm");
    player.SetRenderMode(VideoPlayer::kRenderAPIOnly);
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&player);
    ASSERT_NE(nullptr, wrapper);
    Call("ListenForStartAndPreparation", {wrapper});
    player.Prepare();
    player.Play(VideoPlayer::kConditionPlayRequested);
    EXPECT_TRUE(player.GetPendingEvents().empty());
    for (int i = 0; i < 5000 && !player.IsPrepared(); ++i)
    {
        EXPECT_EQ("", Call("Heard", {}));
        GetVideoManagerPtr()->Update();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        Thread::Sleep(0.001);
    }
    ASSERT_TRUE(player.IsPrepared());
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ("started prepareCompleted(prepared)", Call("Heard", {}));
}
