// The core module's playable values over the managed runtime, and the two playable-asset entries the
// engine calls by name through its class table.
#include <cstdint>
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace
{
struct NativeHandle
{
    void* address;
    uint32_t version;
};

// The raised exception's class name, or "" when the entry returned.
std::string EntryRaised(ScriptingInvocation& invocation)
{
    invocation.m_LogException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr ? "" : ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception)));
}

ScriptingInvocation CreatePlayableCall(ScriptingObjectPtr asset, NativeHandle* graph, NativeHandle* result)
{
    ScriptingInvocation call(GetCoreScriptingClasses().MethodToInvoke(kCore_PlayableAsset_Internal_CreatePlayable));
    call.AddObject(asset);
    call.AddStruct(graph);
    call.AddObject(nullptr);
    call.AddIntPtr(result);
    return call;
}
}

// Handles compare by address and version; only a boxed handle of the same type can be equal.
TEST(PlayableValues, HandlesAreEqualOnlyWithTheSameAddressAndVersion)
{
    EXPECT_EQ("False False False True True True False False True True False True False", AnswerText(InvokeCaller("PlayableValues", "Equality", {})));
}

TEST(PlayableValues, AnAssetDefaultsToAnInfiniteDurationAndNoOutputs)
{
    EXPECT_EQ("True 0 True True", AnswerText(InvokeCaller("PlayableValues", "AssetDefaults", {})));
}

TEST(PlayableValues, ABehaviourWithoutOverridesDoesNothingAndClonesShallowly)
{
    EXPECT_EQ("ok True", AnswerText(InvokeCaller("PlayableValues", "BehaviourDefaults", {})));
}

// A null asset writes the null playable; a live one writes what it creates.
TEST(PlayableValues, TheEngineEntryCreatesTheNullPlayableForANullAsset)
{
    NativeHandle graph = {nullptr, 0};
    NativeHandle result = {reinterpret_cast<void*>(uintptr_t(5)), 9};
    ScriptingInvocation nullCall = CreatePlayableCall(nullptr, &graph, &result);
    EXPECT_EQ("", EntryRaised(nullCall));
    EXPECT_EQ(nullptr, result.address);
    EXPECT_EQ(0u, result.version);

    ScriptingObjectPtr asset = InvokeCaller("PlayableValues", "NewAsset", {});
    ASSERT_NE(nullptr, asset);
    ScriptingInvocation liveCall = CreatePlayableCall(asset, &graph, &result);
    EXPECT_EQ("", EntryRaised(liveCall));
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(64)), result.address);
    EXPECT_EQ(3u, result.version);
}

// The duration entry writes the asset's duration; a null asset raises.
TEST(PlayableValues, TheEngineEntryReportsTheDurationAndRaisesForANullAsset)
{
    ScriptingObjectPtr asset = InvokeCaller("PlayableValues", "NewAsset", {});
    ASSERT_NE(nullptr, asset);
    double duration = 0.0;
    ScriptingInvocation call(GetCoreScriptingClasses().MethodToInvoke(kCore_PlayableAsset_Internal_GetPlayableAssetDuration));
    call.AddObject(asset);
    call.AddIntPtr(&duration);
    EXPECT_EQ("", EntryRaised(call));
    EXPECT_TRUE(std::isinf(duration) && duration > 0.0);

    ScriptingInvocation nullCall(GetCoreScriptingClasses().MethodToInvoke(kCore_PlayableAsset_Internal_GetPlayableAssetDuration));
    nullCall.AddObject(nullptr);
    nullCall.AddIntPtr(&duration);
    EXPECT_EQ("NullReferenceException", EntryRaised(nullCall));
}

// The video player's entry points: an empty event does nothing, subscribers run in subscription
// order with the player and the further argument unchanged, a null player raises.
TEST(VideoPlayerFace, EntryPointsCallTheirSubscribersInOrder)
{
    EXPECT_EQ("|first+ second |frame 9000000000 resync 2.25 error bad|NullReferenceException",
              AnswerText(InvokeCaller("VideoPlayerFace", "EntryPoints", {})));
}

// The engine finds the video module's player class and its eight entry points by name; a call
// through the table on a player without subscribers returns quietly.
TEST(VideoPlayerFace, TheVideoTableFindsThePlayerAndItsEntryPoints)
{
    BuildVideoScriptingClasses();
    const VideoScriptingClasses& video = GetVideoScriptingClasses();
    EXPECT_NE(nullptr, video.Class(kVideo_VideoPlayer));
    EXPECT_NE(nullptr, video.Class(kVideo_VideoClip));
    EXPECT_NE(nullptr, video.Class(kVideo_VideoSource));
    EXPECT_NE(nullptr, video.Class(kVideo_VideoAudioOutputMode));
    for (VideoSlot slot : {kVideo_VideoPlayer_InvokeClockResyncOccurredCallback_Internal,
                           kVideo_VideoPlayer_InvokeErrorReceivedCallback_Internal,
                           kVideo_VideoPlayer_InvokeFrameDroppedCallback_Internal,
                           kVideo_VideoPlayer_InvokeFrameReadyCallback_Internal,
                           kVideo_VideoPlayer_InvokeLoopPointReachedCallback_Internal,
                           kVideo_VideoPlayer_InvokePrepareCompletedCallback_Internal,
                           kVideo_VideoPlayer_InvokeSeekCompletedCallback_Internal,
                           kVideo_VideoPlayer_InvokeStartedCallback_Internal})
        EXPECT_NE(nullptr, video.Method(slot)) << slot;
    ScriptingObjectPtr player = ScriptingObjectNew(video.Class(kVideo_VideoPlayer));
    ScriptingInvocation call(video.Method(kVideo_VideoPlayer_InvokeStartedCallback_Internal));
    call.AddObject(player);
    EXPECT_EQ("", EntryRaised(call));
    ScriptingInvocation nullCall(video.Method(kVideo_VideoPlayer_InvokeStartedCallback_Internal));
    nullCall.AddObject(nullptr);
    EXPECT_EQ("NullReferenceException", EntryRaised(nullCall));
}
