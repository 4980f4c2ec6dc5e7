// The animation playables over the managed runtime: their managed types (the wrappers accept a
// handle only when its playable's managed type is exactly theirs, so every playable answers its
// own class and the internal mixers answer the mixer's), and the controller playable's clones of
// its state machine behaviours.
#include <vector>
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingClassTableTestSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The animation classes bind in the static initialisation pass, before the classes register.
StaticInitCleanupRegistration s_AnimationLibrary([](void*) { RegisterAnimationLibrary(); }, nullptr, 0);
}

// The wrapper class name is looked up in the animation class table and compared in two ways: by
// the system type object the playable reports and by IsScriptClass. The blend tree and the state
// machine mixer are expected to answer AnimationMixerPlayable, so a type of their own would fail
// here.
TEST(AnimationPlayablesScripting, EveryAnimationPlayableAnswersItsManagedType)
{
    PlayableGraph& graph = *GetDirectorManager().CreateGraph(nullptr);
    struct Case
    {
        Playable* playable;
        const char* className;
    } cases[] = {
        {graph.CreatePlayable<AnimationClipPlayable>(0), "AnimationClipPlayable"},
        {graph.CreatePlayable<AnimationMixerPlayable>(0), "AnimationMixerPlayable"},
        {graph.CreatePlayable<AnimationBlendTreePlayable>(0), "AnimationMixerPlayable"},
        {graph.CreatePlayable<AnimationStateMachineMixerPlayable>(0), "AnimationMixerPlayable"},
        {graph.CreatePlayable<AnimationLayerMixerPlayable>(0), "AnimationLayerMixerPlayable"},
        {graph.CreatePlayable<AnimationPosePlayable>(0), "AnimationPosePlayable"},
        {graph.CreatePlayable<AnimatorControllerPlayable>(0), "AnimatorControllerPlayable"},
    };
    for (const Case& c : cases)
    {
        // An ASSERT guards the lookup because both checks after it use klass. The class name is
        // streamed into each message, since the loop gives all seven cases the same source line.
        ScriptingClassPtr klass = AnimationModuleScriptingClass("VuzadEngine.Animations", c.className);
        ASSERT_NE(nullptr, klass) << c.className;
        EXPECT_EQ(ScriptingClassGetSystemTypeObject(klass), c.playable->GetScriptType()) << c.className;
        EXPECT_TRUE(c.playable->IsScriptClass(klass)) << c.className;
    }
    GetDirectorManager().DestroyGraph(graph.GetHandle());
    GetDirectorManager().ProcessCommands();
    // The animation class table was filled on first use here; later tests start without it.
    ForgetFirstUseModuleTables();
}

namespace
{
// A hostless script object of the test class; null when the class cannot be scripted.
MonoBehaviour* NewStateBehaviour(const char* className, std::vector<InstanceID>& owned)
{
    // The script's ID goes into owned before the behaviour's, so DestroyOwned, which walks
    // backwards, removes the behaviour while its script still exists.
    MonoScript* script = CreateMonoScriptForClass(TestClass(className));
    if (script == nullptr)
        return nullptr;
    owned.push_back(script->GetInstanceID());
    MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
    // The behaviour is tied to its class through the script's instance ID, and this has to happen
    // before a controller using the behaviour is awoken.
    behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
    owned.push_back(behaviour.GetInstanceID());
    return &behaviour;
}

// A controller of one layer playing one state; the caller adds behaviours and awakes it.
AnimatorController& NewOneStateController(std::vector<InstanceID>& owned)
{
    // The controller is recorded after the behaviours the tests created earlier, so it is
    // destroyed before the behaviours it refers to.
    AnimatorController& controller = ProduceObject<AnimatorController>();
    owned.push_back(controller.GetInstanceID());
    zezazor::animation::ControllerDescription description;
    description.stateMachines.resize(1);
    description.stateMachines[0].states.resize(1);
    description.layers = {{0, 0, 1.0f}};
    // The constant is built with the controller's own allocator, the one that belongs to the
    // object it is handed to.
    controller.SetController(zezazor::animation::BuildControllerConstant(description, controller.GetAllocator()), 0);
    return controller;
}

// Destroys the objects in reverse order of creation.
void DestroyOwned(const std::vector<InstanceID>& owned)
{
    // Holding IDs and not pointers lets an object that is already gone be skipped: the registry
    // lookup gives null and the loop moves on.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        if (Object* object = FindRegisteredObject(*it))
            DestroyObjectNow(object);
}
}

// Three behaviour slots cover the three outcomes: a plain behaviour is cloned, a shared one is
// used as it is, and an empty reference stays empty. Destroying the graph must then remove the
// clone and leave the shared original alone.
TEST(AnimationPlayablesScripting, AControllersBehavioursAreClonedUnlessSharedAndTheClonesGoWithThePlayable)
{
    AnimationModuleStartup();
    std::vector<InstanceID> owned;
    MonoBehaviour* plainBehaviour = NewStateBehaviour("PlainStateBehaviour", owned);
    MonoBehaviour* sharedBehaviour = NewStateBehaviour("SharedStateBehaviour", owned);
    ASSERT_NE(nullptr, plainBehaviour);
    ASSERT_NE(nullptr, sharedBehaviour);
    MonoBehaviour& plain = *plainBehaviour;
    MonoBehaviour& shared = *sharedBehaviour;
    // The original needs a live managed instance first, otherwise the clone checks below would say
    // nothing about scripted behaviours.
    ASSERT_NE(nullptr, plain.GetInstance());

    AnimatorController& controller = NewOneStateController(owned);
    // The empty third reference shows that a null slot keeps its place and is not dropped from the
    // list.
    controller.GetStateMachineBehaviours() = {PPtr<MonoBehaviour>(&plain), PPtr<MonoBehaviour>(&shared), PPtr<MonoBehaviour>()};
    // Awaking comes after the behaviour list is filled and before the playable receives the
    // controller, so the playable sees the finished list.
    controller.AwakeFromLoad(kAwakeFromLoadDefault);

    PlayableGraph& graph = *GetDirectorManager().CreateGraph(nullptr);
    AnimatorControllerPlayable& playable = *graph.CreatePlayable<AnimatorControllerPlayable>(0);
    playable.SetAnimatorController(&controller);
    ASSERT_TRUE(playable.HasBehaviours());
    const dynamic_array<InstanceID>& instances = playable.GetBehaviourInstances();
    // The instance list runs parallel to the controller's behaviour list, slot by slot, which is
    // why three references give three IDs even though one of them is empty.
    ASSERT_EQ(3u, instances.size());
    MonoBehaviour* clone = PPtr<MonoBehaviour>(instances[0]).Get();
    ASSERT_NE(nullptr, clone);
    EXPECT_NE(plain.GetInstanceID(), clone->GetInstanceID());
    EXPECT_EQ(TestClass("PlainStateBehaviour"), clone->GetScriptReference().GetScriptClass());
    EXPECT_EQ(61u, clone->GetHideFlags());
    EXPECT_EQ(shared.GetInstanceID(), instances[1]);
    EXPECT_EQ(InstanceID(0), instances[2]);
    // Addresses are compared: the playable points at the controller's own description and holds no
    // copy, so the controller has to outlive that use.
    EXPECT_EQ(&controller.GetStateMachineBehaviourVectorDescription(), playable.GetBehaviourDescription());

    // The ID is copied out now because the clone pointer, and the instance list inside the
    // playable, must not be read once the graph is destroyed.
    const InstanceID cloneID = clone->GetInstanceID();
    GetDirectorManager().DestroyGraph(graph.GetHandle());
    GetDirectorManager().ProcessCommands();
    EXPECT_EQ(nullptr, FindRegisteredObject(cloneID));
    EXPECT_NE(nullptr, FindRegisteredObject(shared.GetInstanceID()));
    // Our own objects go after the graph, whose playable refers to the controller, and before the
    // module is shut down.
    DestroyOwned(owned);
    AnimationModuleShutdown();
}

namespace
{
int32_t RecordedCount(const char* method)
{
    // The invocation is given a class and a method name but no instance, so the counters can be
    // read without knowing which clone was called. An exception is reported with the method's name
    // and does not end the test.
    ScriptingInvocation invocation(TestClass("RecordingStateBehaviour"), method);
    ScriptingExceptionPtr exception = nullptr;
    const int32_t value = invocation.InvokeInt(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return value;
}
}

// Messages are fired straight at the behaviour player, without evaluating the graph, so the state
// and layer are exactly what the test passes in.
TEST(AnimationPlayablesScripting, MessagesReachTheBehavioursOfTheStateAndLayerWithThePlayableWhenDeclared)
{
    AnimationModuleStartup();
    std::vector<InstanceID> owned;
    MonoBehaviour* recording = NewStateBehaviour("RecordingStateBehaviour", owned);
    ASSERT_NE(nullptr, recording);
    AnimatorController& controller = NewOneStateController(owned);
    controller.GetStateMachineBehaviours() = {PPtr<MonoBehaviour>(recording)};
    // The behaviour sits on state 7 of layer 0; the keys are sorted as the lookup expects.
    StateMachineBehaviourVectorDescription& behaviours = controller.GetStateMachineBehaviourVectorDescription();
    // Both keys are for state 7. On layer 0 the range {0, 1} covers one entry of the index list,
    // and that entry, 0, picks the recording behaviour. On layer 1 the range {0, 0} covers
    // nothing, so a key that is found can still have no listener.
    behaviours.m_StateMachineBehaviourRanges.m_Pairs = {{StateKey{7, 0}, StateRange{0, 1}}, {StateKey{7, 1}, StateRange{0, 0}}};
    behaviours.m_StateMachineBehaviourIndices = {0};
    controller.AwakeFromLoad(kAwakeFromLoadDefault);

    PlayableGraph& graph = *GetDirectorManager().CreateGraph(nullptr);
    AnimatorControllerPlayable& playable = *graph.CreatePlayable<AnimatorControllerPlayable>(0);
    playable.SetAnimatorController(&controller);
    const StateMachineBehaviourPlayer& player = playable.GetBehaviourPlayer();
    AnimatorStateInfo state;
    state.m_FullPathID = 7;
    // The count is read before firing and compared as a difference, so calls recorded earlier in
    // the same runtime do not matter.
    const int32_t enters = RecordedCount("Enters");
    EXPECT_TRUE(FireStateBehaviourMessage(player, state, 0, 1));
    EXPECT_EQ(enters + 1, RecordedCount("Enters"));
    EXPECT_EQ(0, RecordedCount("LastLayer"));
    // Another layer, another state: nobody listens.
    EXPECT_FALSE(FireStateBehaviourMessage(player, state, 1, 1));
    // State 8 has no key at all, whereas layer 1 above had a key with an empty range; both must
    // return false.
    state.m_FullPathID = 8;
    EXPECT_FALSE(FireStateBehaviourMessage(player, state, 0, 1));
    // The count is still one above the start, so the two refused messages did not reach the
    // managed method.
    EXPECT_EQ(enters + 1, RecordedCount("Enters"));
    // The state machine form declared with the playable receives the controller playable.
    const int32_t machineEnters = RecordedCount("MachineEntersWithPlayable");
    EXPECT_TRUE(FireStateMachineBehaviourMessage(player, 7, 0, 32));
    EXPECT_EQ(machineEnters + 1, RecordedCount("MachineEntersWithPlayable"));
    // The 7 passed as the state machine's path must arrive unchanged in the managed call.
    EXPECT_EQ(7, RecordedCount("LastFullPath"));

    GetDirectorManager().DestroyGraph(graph.GetHandle());
    GetDirectorManager().ProcessCommands();
    DestroyOwned(owned);
    AnimationModuleShutdown();
}
