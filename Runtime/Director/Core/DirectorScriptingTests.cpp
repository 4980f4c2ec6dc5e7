// The director's managed faces over the scripting runtime: graphs, scripted playables and script
// outputs built from managed code, the behaviour callbacks the director calls, handle validity,
// and notification delivery to component receivers.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/ScriptPlayableOutput.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The director's calls bind in the static initialisation pass, before the runtime starts.
StaticInitCleanupRegistration s_DirectorLibrary([](void*) { RegisterDirectorLibrary(); }, nullptr, 0);

std::string Call(const char* method)
{
    return AnswerText(InvokeCaller("DirectorCallers", method, {}));
}

// One frame of the director's variable-rate steps, through the player loop's slots.
void RunDirectorFrame()
{
    for (const char* name : {"EarlyUpdate/DirectorSampleTime",
                             "Update/DirectorUpdate",
                             "PreLateUpdate/DirectorUpdateAnimationBegin",
                             "PreLateUpdate/DirectorUpdateAnimationEnd",
                             "PreLateUpdate/DirectorDeferredEvaluate",
                             "PostLateUpdate/DirectorLateUpdate"})
        if (PlayerLoopStepFunction step = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)])
            step();
}
}

TEST(DirectorScripting, AScriptedPlayableStartsOnceThenPreparesAndProcessesEveryFrame)
{
    GetDirectorManager();
    EXPECT_EQ("RecordingBehaviour", Call("BuildScriptedGraph"));
    EXPECT_EQ("", Call("TakeLog"));
    for (int frame = 0; frame < 3; ++frame)
        RunDirectorFrame();
    EXPECT_EQ("OnGraphStart OnBehaviourPlay PrepareFrame ProcessFrame PrepareFrame ProcessFrame PrepareFrame ProcessFrame", Call("TakeLog"));

    // After the cache is cleared the playable's cached entry no longer resolves.
    GetDirectorManager().ClearScriptCallbackCache();
    RunDirectorFrame();
    RunDirectorFrame();
    EXPECT_EQ("", Call("TakeLog"));
    Call("DestroyGraph");
    GetDirectorManager().ProcessCommands();
    EXPECT_EQ("", Call("TakeLog"));
}

TEST(DirectorScripting, HandlesOfADestroyedGraphsPlayablesTurnInvalidAtTheNextCommands)
{
    GetDirectorManager();
    Call("BuildScriptedGraph");
    RunDirectorFrame();
    EXPECT_EQ("True RecordingBehaviour", Call("PlayableTypeOfOldHandle"));
    EXPECT_EQ("False True", Call("DestroyGraph"));
    EXPECT_EQ("ArgumentException", Call("PlayOnDestroyedGraph"));
    GetDirectorManager().ProcessCommands();
    EXPECT_EQ("OnGraphStart OnBehaviourPlay PrepareFrame ProcessFrame OnBehaviourPause OnGraphStop OnPlayableDestroy", Call("TakeLog"));
    EXPECT_EQ("False ArgumentException The Playable is invalid. It has either been Disposed or was never created.", Call("PlayableTypeOfOldHandle"));
}

// A scripted playable below a paused node is visited on every frame: while delayed within its
// lead it gets its PrepareData on every frame, however long nothing else changes.
TEST(DirectorScripting, ADelayedScriptedPlayableUnderAPausedNodeGetsPrepareDataEveryFrame)
{
    GetDirectorManager();
    ScriptingObjectPtr behaviour = InvokeCaller("DirectorCallers", "NewRecordingBehaviour", {});
    ASSERT_NE(nullptr, behaviour);
    PlayableGraph* graph = GetDirectorManager().CreateGraph("Paused");
    Playable* root = graph->CreatePlayable<Playable>(0, kPlayableKindAny);
    Playable* scripted = graph->CreatePlayable<Playable>(0, kPlayableKindAny);
    Playable* leaf = graph->CreatePlayable<Playable>(0, kPlayableKindAny);
    ASSERT_TRUE(Playable::Connect(scripted, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(leaf, scripted, 0, -1));
    scripted->SetScriptObject(behaviour);
    scripted->SetDelay(5.0);
    scripted->m_PrepareDataLead = 10.0f;
    root->Pause();
    ScriptPlayableOutput::Create(*graph, "Output")->SetSourcePlayable(root);
    for (int frame = 0; frame < 5; ++frame)
    {
        ++graph->m_FrameId;
        graph->PrepareFrame(kEvaluateFrame, 0, 0, false, 0.1);
    }
    EXPECT_EQ("OnBehaviourDelay PrepareData PrepareData PrepareData PrepareData PrepareData", Call("TakeLog"));
    EXPECT_EQ(graph->m_FrameId, scripted->m_LastVisitedFrame);
    GetDirectorManager().DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessCommands();
    Call("TakeLog");
}

class DirectorNotificationTest : public ManagedCallerTest
{
};

// The queue is emptied after every delivery: what was queued while the receiver was disabled never
// reaches it later.
TEST_F(DirectorNotificationTest, ANotificationQueuedWhileTheReceiverIsDisabledIsNeverDelivered)
{
    GameObject& gameObject = MakeGameObject("Receiver");
    MonoBehaviour& receiver = AddScript(gameObject, "NotificationCounter");
    ScriptingObjectPtr managed = Wrap(receiver);
    ScriptingMethodPtr method = ScriptingClassFindMethod(ScriptingObjectGetClass(managed), "OnNotify", 3);
    ASSERT_NE(nullptr, method);

    PlayableGraph* graph = GetDirectorManager().CreateGraph("Notifications");
    Playable* origin = graph->CreatePlayable<Playable>(0, int32_t(kPlayableKindAny));
    ScriptPlayableOutput* output = ScriptPlayableOutput::Create(*graph, "Output");
    output->AddReceiver(managed, method);
    const int before = std::stoi(Call("DeliveredNotifications"));

    receiver.SetEnabled(false);
    output->PushNotification(origin->GetHandle(), managed, nullptr);
    graph->DeliverNotifications();
    EXPECT_EQ(before, std::stoi(Call("DeliveredNotifications")));
    EXPECT_EQ(0u, output->GetNotificationCount());
    EXPECT_EQ(1u, output->GetReceiverCount());

    receiver.SetEnabled(true);
    graph->DeliverNotifications();
    EXPECT_EQ(before, std::stoi(Call("DeliveredNotifications")));
    output->PushNotification(origin->GetHandle(), managed, nullptr);
    graph->DeliverNotifications();
    EXPECT_EQ(before + 1, std::stoi(Call("DeliveredNotifications")));

    GetDirectorManager().DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessCommands();
}
