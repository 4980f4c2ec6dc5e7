// Animation events and state machine behaviour messages reaching scripts: which script components
// an event calls and with which argument (every parameter kind, a destroyed object, the event
// object with the state and clip that fired it), events collected on a job worker and fired on
// the main thread, and the behaviour player's calls (disabled behaviours, the extra controller
// playable parameter, a report stopped by a behaviour taking the controller away, the method
// slots' parameter checks).
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_AnimationLibrary([](void*) { RegisterAnimationLibrary(); }, nullptr, 0);

// Hands over what the scripts logged since the last call, entries separated by a space. The tests
// rely on each call starting the log afresh, so every expectation covers just the calls made since
// the one before.
std::string TakeLog()
{
    return AnswerText(InvokeCaller("AnimationCallLog", "TakeLog", {}));
}

// Asks the script side for a thread number: "CurrentThread" for the thread asking now,
// "LastThread" for the one the last logged call ran on. Equal numbers on the main thread show that
// the script was called there.
int32_t ManagedThread(const char* which)
{
    ScriptingInvocation invocation(TestMethod("AnimationCallLog", which, 0));
    return invocation.InvokeInt(nullptr);
}

// A job system with the machine's workers for one test, unless one runs already.
struct ScopedWorkers
{
    // Whether this scope owns the job system is settled before it starts one; asked later, the
    // answer would be yes in either case.
    ScopedWorkers()
        : own(!JobSystemExists())
    {
        if (own)
            InitializeJobSystem();
    }
    ~ScopedWorkers()
    {
        if (!own)
            return;
        // The workers are stopped before the system they run on is shut down.
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
    bool own;
};

// These values return in the expected logs: the event object prints string, float, int and options
// as "hop|0.25|7|3". 0.25 is exact in binary, so its text has no rounding digits.
AnimationEvent NamedEvent(const char* function)
{
    AnimationEvent event;
    event.m_FunctionName = function;
    event.m_FloatParameter = 0.25f;
    event.m_IntParameter = 7;
    event.m_StringParameter = "hop";
    event.m_MessageOptions = 3;
    return event;
}

// A game object with the receiver script; events are fired as its Transform plays them.
class AnimationEventScripting : public ManagedCallerTest
{
protected:
    // Checks that the script instance exists, since a behaviour without one is passed over
    // silently and every test would see an empty log. The last call drops whatever creating the
    // objects logged.
    void SetUp() override
    {
        m_Mover = &MakeGameObject("Mover");
        m_First = &AddScript(*m_Mover, "AnimationEventReceiver");
        ASSERT_NE(nullptr, m_First->GetInstance());
        m_Target = &MakeGameObject("Target");
        TakeLog();
    }

    // The Transform serves as the component playing the clip; the firing uses it only to reach the
    // game object.
    void Fire(const AnimationEvent& event, const AnimatorStateInfo* state = nullptr, const AnimatorClipInfo* clip = nullptr,
              AnimationState* legacy = nullptr)
    {
        FireAnimationEvent(event, *m_Mover->QueryTransform(), legacy, state, clip);
    }

    GameObject* m_Mover = nullptr;
    GameObject* m_Target = nullptr;
    MonoBehaviour* m_First = nullptr;
};
}

TEST_F(AnimationEventScripting, AnInactiveObjectCallsNothingAndADisabledBehaviourOnAnActiveOneIsCalled)
{
    // The game object's active state decides, not the behaviour's enabled flag: the same event is
    // silent here, and reaches the disabled behaviour once the object is active again.
    m_Mover->Deactivate(0);
    Fire(NamedEvent("NoArgument"));
    EXPECT_EQ("", TakeLog());
    m_Mover->Activate();
    m_First->SetEnabled(false);
    Fire(NamedEvent("NoArgument"));
    EXPECT_EQ("first.NoArgument:", TakeLog());
}

TEST_F(AnimationEventScripting, EachParameterKindReceivesItsParameterAndOtherKindsAreRefused)
{
    // A format string, completed with each case's function name below; it must match the text of
    // LogWrongParameters word for word.
    const std::string refused = "Failed to call AnimationEvent %s of class AnimationEventReceiver.\nThe function must have either 0 or 1 parameters "
                                "and the parameter can only be: string, float, int, enum, Object and AnimationEvent.";
    // The expected text has three meanings: a log entry for a call, an empty string for a refusal
    // with the error, and null for a function that does not exist, which gives neither call nor
    // error.
    struct Case
    {
        const char* function;
        Object* reference;
        const char* expected; // empty: refused with the error
    } cases[] = {
        {"TakesFloat", nullptr, "first.TakesFloat:0.25"},
        {"TakesInt", nullptr, "first.TakesInt:7"},
        {"TakesString", nullptr, "first.TakesString:hop"},
        {"TakesEnum", nullptr, "first.TakesEnum:7"},
        {"TakesObject", m_Target, "first.TakesObject:Target"},
        {"TakesObject", nullptr, "first.TakesObject:null"},
        {"TakesTransform", m_Target->QueryTransform(), "first.TakesTransform:Target"},
        // An object of another class than the parameter's.
        {"TakesTransform", m_Target, ""},
        {"TakesTwo", nullptr, ""},
        {"TakesVector", nullptr, ""},
        // No function of the name: silent.
        {"Missing", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.function) + (c.reference != nullptr ? " with an object" : ""));
        AnimationEvent event = NamedEvent(c.function);
        // Null is a case of its own: a function taking an object is still called, with null, since
        // only an object that resolves is checked against the parameter's class.
        event.m_ObjectReferenceParameter = c.reference;
        TestConsoleCapture console;
        Fire(event);
        // Checked apart because a missing function must leave the console empty too, which the
        // comparison below would not tell.
        if (c.expected == nullptr)
        {
            EXPECT_EQ("", TakeLog());
            EXPECT_EQ("", console.GetText());
            continue;
        }
        EXPECT_EQ(c.expected, TakeLog());
        char message[512];
        std::snprintf(message, sizeof(message), refused.c_str(), c.function);
        // Compares two truth values: the error has to be there exactly when the case expects a
        // refusal, so a needless error beside a successful call also fails.
        EXPECT_EQ(c.expected[0] == '\0', console.GetText().find(message) != std::string::npos) << console.GetText();
    }
}

TEST_F(AnimationEventScripting, AnObjectParameterThatWasDestroyedArrivesAsNull)
{
    GameObject& gone = MakeGameObject("Gone");
    AnimationEvent event = NamedEvent("TakesTransform");
    event.m_ObjectReferenceParameter = gone.QueryTransform();
    // Destroying the game object takes its Transform along, so the reference held by the event no
    // longer resolves by the time of the firing.
    DestroyObjectNow(&gone);
    Fire(event);
    // The same dead reference for the general object parameter: both kinds are called with null
    // and not refused.
    event.m_FunctionName = "TakesObject";
    Fire(event);
    EXPECT_EQ("first.TakesTransform:null first.TakesObject:null", TakeLog());
}

TEST_F(AnimationEventScripting, TheEventObjectTellsWhoFiredItWithTheStateAndTheClip)
{
    // The function logs the whole event object: source, string, float, int, options, object, state
    // path, clip ID, clip weight, function name, and last a flag that is True only for an
    // Animator.
    AnimationEvent event = NamedEvent("TakesEvent");
    event.m_ObjectReferenceParameter = m_Target;
    AnimatorStateInfo state;
    state.m_FullPathID = 42;
    // A game object takes the place of the clip here: filling the event only asks whether the ID
    // belongs to an object that resolves, not of what class it is.
    GameObject& clipStandIn = MakeGameObject("Clip");
    AnimatorClipInfo clip{clipStandIn.GetInstanceID(), 0.5f};
    const std::string id = std::to_string(clipStandIn.GetInstanceID());
    // Only its address is used, as a sender that is not null; the firing compares the pointer with
    // null and never reads through it.
    int legacyState = 0;
    struct Case
    {
        const char* name;
        const AnimatorStateInfo* state;
        const AnimatorClipInfo* clip;
        AnimationState* legacy;
        std::string expected;
    } cases[] = {
        {"an Animator", &state, &clip, nullptr, "first.TakesEvent:2|hop|0.25|7|3|Target|42|" + id + "|0.5|TakesEvent|True"},
        {"legacy animation",
         nullptr,
         nullptr,
         reinterpret_cast<AnimationState*>(&legacyState),
         "first.TakesEvent:1|hop|0.25|7|3|Target|0|0|0|TakesEvent|False"},
        {"nobody", nullptr, nullptr, nullptr, "first.TakesEvent:0|hop|0.25|7|3|Target|0|0|0|TakesEvent|False"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fire(event, c.state, c.clip, c.legacy);
        EXPECT_EQ(c.expected, TakeLog());
        // The sender context lasts only for the firing.
        EXPECT_EQ(nullptr, event.m_StateSender);
        EXPECT_EQ(nullptr, event.m_AnimatorStateInfo);
        EXPECT_EQ(nullptr, event.m_AnimatorClipInfo);
    }
    // A clip that no longer resolves is reported as none.
    DestroyObjectNow(&clipStandIn);
    // The clip information is still passed, so the source stays 2 and the weight 0.5; only the ID
    // turns to 0. The caller's own clip information keeps the old ID, as the change is made on a
    // copy.
    Fire(event, &state, &clip);
    EXPECT_EQ("first.TakesEvent:2|hop|0.25|7|3|Target|42|0|0.5|TakesEvent|True", TakeLog());
}

TEST_F(AnimationEventScripting, EveryBehaviourWithTheFunctionIsCalledInComponentOrderAndAnExceptionStopsNone)
{
    // Added after the first receiver, so it comes later in component order and "second" has to
    // follow "first" in the log.
    AddScript(*m_Mover, "SecondAnimationEventReceiver");
    Fire(NamedEvent("NoArgument"));
    EXPECT_EQ("first.NoArgument: second.NoArgument:", TakeLog());
    TestConsoleCapture console;
    Fire(NamedEvent("Throws"));
    // The second entry shows that the first one's exception ended only its own call.
    EXPECT_EQ("first.Throws: second.Throws:", TakeLog());
    EXPECT_NE(std::string::npos, console.GetText().find("event function failed")) << console.GetText();
}

TEST_F(AnimationEventScripting, AnEventFunctionCannotDestroyObjectsAtOnce)
{
    AnimationEvent event = NamedEvent("DestroysAtOnce");
    event.m_ObjectReferenceParameter = m_Target;
    // Remembered to show below that the firing puts the disallowed operations back as they were.
    const uint32_t before = GetDisallowedOperations();
    TestConsoleCapture console;
    Fire(event);
    // The script logs "kept" because its immediate destruction was turned down; the registration
    // check afterwards confirms it from the engine's side.
    EXPECT_EQ("first.DestroysAtOnce:kept", TakeLog());
    EXPECT_NE(std::string::npos, console.GetText().find("Destroying GameObjects immediately is not permitted")) << console.GetText();
    EXPECT_TRUE(IsStillRegistered(m_Target->GetInstanceID(), m_Target));
    EXPECT_EQ(before, GetDisallowedOperations());
}

TEST_F(AnimationEventScripting, AFunctionReturningAnEnumeratorRunsAsACoroutine)
{
    Fire(NamedEvent("Routine"));
    // The function's body has run up to its first log entry, and the behaviour then holds a
    // coroutine for the rest.
    EXPECT_EQ("first.Routine:started", TakeLog());
    ASSERT_NE(nullptr, m_First->GetCoroutines().first);
}

// The frame update collects what its clips passed on the job workers and fires the events on the
// main thread afterwards; here a worker collects the record of one clip's span, and the main
// thread runs the clip's event pass with the Animator's dispatch.
TEST_F(AnimationEventScripting, EventsCollectedOnAJobWorkerAreFiredOnTheMainThreadWithTheirStateAndClip)
{
    ScopedWorkers workers;
    // The clip is given a length of 1 s with one event at 0.5 s, so the span from 0.25 to 0.75 set
    // by the worker passes the event exactly once.
    AnimationClip* clip = animator_test::NewPositionClip(0.0f);
    clip->GetMuscleClip()->m_StopTime = 1.0f;
    AnimationEvent event = NamedEvent("TakesEvent");
    event.m_Time = 0.5f;
    clip->m_Events.push_back(event);

    // The range points at the state and clip information stored beside it, so the collection must
    // stay in place, uncopied, until the events have been fired.
    struct Collection
    {
        AnimationClip* clip;
        AnimatorStateInfo state;
        AnimatorClipInfo clipInfo;
        AnimationClipEventRange range;
        std::thread::id thread;
    } collection{clip, {}, {}, {}, {}};
    JobFence fence;
    ScheduleSingleJob(
        fence,
        [](void* data) {
            Collection& c = *static_cast<Collection*>(data);
            c.thread = std::this_thread::get_id();
            c.state.m_FullPathID = 9;
            c.clipInfo = AnimatorClipInfo{c.clip->GetInstanceID(), 0.75f};
            c.range.previousTime = 0.25f;
            c.range.time = 0.75f;
            c.range.stateInfo = &c.state;
            c.range.clipInfo = &c.clipInfo;
        },
        &collection);
    // The job writes into this function's local collection, so nothing below may read it before
    // the fence completes.
    CompleteJobFence(fence, kJobWaitSleep);
    // Shows that the record was really written on another thread; otherwise the thread check after
    // the firing would prove nothing.
    EXPECT_NE(std::this_thread::get_id(), collection.thread);

    // The event pass picks the event at 0.5 and calls the dispatch, which turns the range's
    // untyped pointers back into state and clip information.
    collection.clip->FireEventsInRange(collection.range, m_Mover->QueryTransform(), &FireAnimatorAnimationEvent, nullptr);
    // The object reads "null" since this event has no reference; 9 and 0.75 are the path and
    // weight the worker filled in.
    EXPECT_EQ("first.TakesEvent:2|hop|0.25|7|3|null|9|" + std::to_string(clip->GetInstanceID()) + "|0.75|TakesEvent|True", TakeLog());
    EXPECT_EQ(ManagedThread("CurrentThread"), ManagedThread("LastThread"));
    DestroyObjectNow(clip);
}

// An Animator on the receiver's object plays a clip with an event at 0.5 s over the player loop's
// director steps, its evaluation on a job system of several workers: the function is called once,
// on the main thread, in the frame whose clip time passes 0.5, with the playing state and clip.
TEST_F(AnimationEventScripting, AClipEventThroughTheFrameUpdateIsCalledOnceOnTheMainThreadWhenItsTimePasses)
{
    ScopedWorkers workers;
    // With one worker or none, the evaluation might not be spread over threads, and the test would
    // show less than it claims.
    ASSERT_GT(GetJobQueue().GetWorkerCount(), 1);
    SetIsWorldPlaying(true);
    AnimationClip* clip = animator_test::NewPositionClip(0.0f);
    clip->GetMuscleClip()->m_StopTime = 1.0f;
    AnimationEvent event = NamedEvent("TakesEvent");
    event.m_Time = 0.5f;
    clip->m_Events.push_back(event);
    AnimatorController* controller = animator_test::NewControllerPlaying(clip);
    Animator* animator = static_cast<Animator*>(AddComponent(*m_Mover, Animator::GetClassTypeStatic()));
    ASSERT_NE(nullptr, animator);
    animator->SetRuntimeAnimatorController(controller);

    TimeManager& time = m_Managers.GetTime();
    // The time comes from this test clock, so the frames advance by the 0.1 s added in the loop
    // and not by the speed of the machine.
    ScopedTestPlayerManagers::s_ClockNow = 10.0;
    time.SetRealTimeSource(&ScopedTestPlayerManagers::Clock);
    time.ResetTime(true);
    // The weight is 1 because a single clip plays alone. The cast writes the state path as a
    // signed number: an ID of 2147483648 would read -2147483648.
    const std::string expected = "first.TakesEvent:2|hop|0.25|7|3|null|" + std::to_string(int32_t(animator_test::kClosedState)) + "|" +
                                 std::to_string(clip->GetInstanceID()) + "|1|TakesEvent|True";
    int fired = 0;
    float previous = 0.0f;
    // Ten frames of 0.1 s, of which the starting one steps by 0 s, bring the clip to about 0.9 s:
    // past the event at 0.5 but short of the end at 1 s, where a looping clip could fire it again.
    for (int frame = 0; frame < 10; ++frame)
    {
        ScopedTestPlayerManagers::s_ClockNow += 0.1;
        time.Update();
        animator_test::RunDirectorFrameSteps();
        AnimatorStateInfo state;
        ASSERT_TRUE(static_cast<AnimatorControllerPlayable*>(animator->GetControllerPlayable())->GetAnimatorStateInfo(0, kStateInfoCurrent, state));
        // The clip lasts 1 s, so the state's normalized time is the clip's time.
        const bool passes = previous < 0.5f && state.m_NormalizedTime >= 0.5f;
        // Kept for the next frame, where the event is due if the time was below 0.5 before and is
        // at or above it now. The times are the ones the state reports, so rounding in the sum of
        // steps cannot move the expected frame away from the real one.
        previous = state.m_NormalizedTime;
        // Taken in every frame, also when nothing is due, so an event fired too early or twice
        // shows up in the frame where it happened.
        const std::string log = TakeLog();
        EXPECT_EQ(passes ? expected : std::string(), log) << "frame " << frame << " at " << state.m_NormalizedTime;
        if (log.empty())
            continue;
        ++fired;
        EXPECT_EQ(ManagedThread("CurrentThread"), ManagedThread("LastThread"));
    }
    // Guards against a run in which the time never passes 0.5: each frame would then match its
    // empty expectation.
    EXPECT_EQ(1, fired);
    EXPECT_LT(previous, 1.0f) << "the clip did not loop";
    // The Animator goes first, then the director works off its pending commands, and only then is
    // the controller that it played destroyed.
    DestroyObjectNow(animator);
    GetDirectorManager().ProcessCommands();
    animator_test::DestroyPanelController(controller);
    SetIsWorldPlaying(false);
}

// ---- State machine behaviours ---------------------------------------------------------------

namespace
{
using animator_test::kClosedState;
// The path ID of the state machine, which is looked up in the same table of ranges as the states.
constexpr uint32_t kMachinePath = 7;

// An Animator playing the panel controller whose Closed state (layer 0) and state machine 7 carry
// behaviours of the given classes, in that order.
class StateMachineBehaviourScripting : public ManagedCallerTest
{
protected:
    // The module is started before the controller is created and shut down last in TearDown, after
    // everything built on it is gone.
    void SetUp() override
    {
        AnimationModuleStartup();
        m_Controller = animator_test::NewPanelController(1);
        TakeLog();
    }
    void TearDown() override
    {
        ManagedCallerTest::TearDown();
        GetDirectorManager().ProcessCommands();
        animator_test::DestroyPanelController(m_Controller);
        // Walked backwards because each script was listed just before its behaviour: the behaviour
        // is destroyed first and the script it refers to after it. IDs are kept instead of
        // pointers so that an object already gone is simply skipped.
        for (auto it = m_Behaviours.rbegin(); it != m_Behaviours.rend(); ++it)
            if (Object* object = FindRegisteredObject(*it))
                DestroyObjectNow(object);
        AnimationModuleShutdown();
    }

    // Builds the controller's behaviour tables by hand: the list of behaviours, the indices into
    // it, and the ranges of indices for each key. Failures are checked with EXPECT because ASSERT
    // needs a function that returns nothing.
    Animator& NewAnimator(std::initializer_list<const char*> behaviourClasses)
    {
        auto& behaviours = m_Controller->GetStateMachineBehaviours();
        StateMachineBehaviourVectorDescription& description = m_Controller->GetStateMachineBehaviourVectorDescription();
        description.m_StateMachineBehaviourIndices.clear();
        for (const char* className : behaviourClasses)
        {
            MonoScript* script = CreateMonoScriptForClass(TestClass(className));
            EXPECT_NE(nullptr, script) << className;
            m_Behaviours.push_back(script->GetInstanceID());
            MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
            behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
            m_Behaviours.push_back(behaviour.GetInstanceID());
            // The list's size before the append is the index the new behaviour gets: 0 for the
            // first, 1 for the second.
            description.m_StateMachineBehaviourIndices.push_back(uint32_t(behaviours.size()));
            behaviours.push_back(PPtr<MonoBehaviour>(&behaviour));
        }
        // Both keys share the range from 0 over all behaviours, so the same behaviours answer for
        // the Closed state and for state machine 7, both on layer 0. With two classes the range is
        // {0, 2}.
        const uint32_t count = uint32_t(behaviourClasses.size());
        // Sorted as the lookup expects: by state, then by layer.
        description.m_StateMachineBehaviourRanges.m_Pairs = {{StateKey{kMachinePath, 0}, StateRange{0, count}},
                                                             {StateKey{kClosedState, 0}, StateRange{0, count}}};
        // The pairs are written with 7 first; when the Closed state's ID is smaller they change
        // places, as the lookup needs ascending keys.
        if (kClosedState < kMachinePath)
            std::swap(description.m_StateMachineBehaviourRanges.m_Pairs[0], description.m_StateMachineBehaviourRanges.m_Pairs[1]);
        m_Controller->AwakeFromLoad(kAwakeFromLoadDefault);

        GameObject& gameObject = MakeGameObject("Panel");
        Animator* animator = static_cast<Animator*>(AddComponent(gameObject, Animator::GetClassTypeStatic()));
        EXPECT_NE(nullptr, animator);
        animator->SetRuntimeAnimatorController(m_Controller);
        // Bound at once, so the tests can reach the controller playable and its behaviour
        // instances without running a frame.
        EXPECT_TRUE(animator->EnsureBound());
        return *animator;
    }
    static AnimatorControllerPlayable& ControllerOf(Animator& animator)
    {
        return *static_cast<AnimatorControllerPlayable*>(animator.GetControllerPlayable());
    }
    // The instances are reached through the Animator's controller playable; the index follows the
    // order of the classes given to NewAnimator.
    static MonoBehaviour& Instance(Animator& animator, size_t index)
    {
        return *PPtr<MonoBehaviour>(ControllerOf(animator).GetBehaviourInstances()[index]).Get();
    }
    // Only the path is set, since it is the path, together with the layer passed beside it, that
    // finds the behaviours.
    static AnimatorStateInfo Closed()
    {
        AnimatorStateInfo state;
        state.m_FullPathID = kClosedState;
        return state;
    }

    AnimatorController* m_Controller = nullptr;
    std::vector<InstanceID> m_Behaviours;
};
}

TEST_F(StateMachineBehaviourScripting, ABehaviourDisabledInTheInspectorGetsNothingAndReEnabledGetsTheNextMessages)
{
    Animator& animator = NewAnimator({"LoggingStateBehaviour"});
    const StateMachineBehaviourPlayer& player = ControllerOf(animator).GetBehaviourPlayer();
    // Firing returns whether a behaviour completed the message, so the disabled one gives false
    // and an empty log, and the same instance gives true once enabled.
    Instance(animator, 0).SetEnabled(false);
    EXPECT_FALSE(FireStateBehaviourMessage(player, Closed(), 0, kStateMessageEnter));
    EXPECT_EQ("", TakeLog());
    Instance(animator, 0).SetEnabled(true);
    EXPECT_TRUE(FireStateBehaviourMessage(player, Closed(), 0, kStateMessageEnter));
    EXPECT_EQ("logging.enter:0:path:Panel", TakeLog());
}

// The behaviour of the Closed state gets its messages from the frame update over the player
// loop's director steps, the evaluation on a job system of several workers: enter once in the
// first frame that moves the state's time, then update in every later frame, each on the main
// thread with the state's path. (The graph's starting frame steps by 0 s; what it reports is the
// state machine's own matter.)
TEST_F(StateMachineBehaviourScripting, TheFrameUpdateSendsEnterOnceThenUpdateEveryFrameOnTheMainThread)
{
    ScopedWorkers workers;
    ASSERT_GT(GetJobQueue().GetWorkerCount(), 1);
    SetIsWorldPlaying(true);
    Animator& animator = NewAnimator({"UpdatingStateBehaviour"});
    TimeManager& time = m_Managers.GetTime();
    ScopedTestPlayerManagers::s_ClockNow = 10.0;
    time.SetRealTimeSource(&ScopedTestPlayerManagers::Clock);
    time.ResetTime(true);
    // Written as a signed number, as in the clip event test, to match what the script logs.
    const std::string path = std::to_string(int32_t(kClosedState));
    bool entered = false;
    for (int frame = 0; frame < 5; ++frame)
    {
        ScopedTestPlayerManagers::s_ClockNow += 0.1;
        time.Update();
        animator_test::RunDirectorFrameSteps();
        AnimatorStateInfo state;
        ASSERT_TRUE(ControllerOf(animator).GetAnimatorStateInfo(0, kStateInfoCurrent, state));
        // Taken before the check for a standing time, so anything the starting frame logs is
        // dropped and not added to the first compared frame.
        const std::string log = TakeLog();
        if (state.m_NormalizedTime == 0.0f)
            continue;
        // The first frame with a moved time must log exactly one enter and no update; each later
        // one exactly one update.
        EXPECT_EQ((entered ? "updating.update:0:" : "updating.enter:0:") + path, log) << "frame " << frame;
        entered = true;
        EXPECT_EQ(ManagedThread("CurrentThread"), ManagedThread("LastThread"));
    }
    // Without this the loop could skip every frame and the test would still pass.
    EXPECT_TRUE(entered);
    // Takes the controller away from the Animator before TearDown destroys it.
    animator.SetRuntimeAnimatorController(nullptr);
    SetIsWorldPlaying(false);
}

TEST_F(StateMachineBehaviourScripting, OnlyAMethodDeclaringTheControllerPlayableReceivesIt)
{
    Animator& animator = NewAnimator({"LoggingStateBehaviour"});
    const StateMachineBehaviourPlayer& player = ControllerOf(animator).GetBehaviourPlayer();
    // The ending tells which methods got the controller playable: exit and machineExit declare it
    // and log True, while the enter methods do without it and log only their own parameters.
    struct Case
    {
        int32_t message;
        bool stateMessage;
        const char* expected;
    } cases[] = {
        {kStateMessageEnter, true, "logging.enter:0:path:Panel"},
        {kStateMessageExit, true, "logging.exit:0:True"},
        {kStateMachineMessageEnter, false, "logging.machineEnter:7"},
        {kStateMachineMessageExit, false, "logging.machineExit:7:True"},
        // Not overridden: the base class's method is no slot's.
        {kStateMessageUpdate, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const bool called = c.stateMessage ? FireStateBehaviourMessage(player, Closed(), 0, c.message)
                                           : FireStateMachineBehaviourMessage(player, kMachinePath, 0, c.message);
        // An entry without expected text must also return false: a method the script does not
        // override counts as no call.
        EXPECT_EQ(c.expected[0] != '\0', called);
        EXPECT_EQ(c.expected, TakeLog());
    }
}

TEST_F(StateMachineBehaviourScripting, TheBehavioursOfAStateRunInOrderAndAnExceptionStopsNone)
{
    Animator& animator = NewAnimator({"ThrowingStateBehaviour", "SecondLoggingStateBehaviour"});
    const StateMachineBehaviourPlayer& player = ControllerOf(animator).GetBehaviourPlayer();
    TestConsoleCapture console;
    // True because the second behaviour completed; the first one's exception is logged and the
    // walk goes on.
    EXPECT_TRUE(FireStateBehaviourMessage(player, Closed(), 0, kStateMessageEnter));
    EXPECT_EQ("throwing.enter second.enter:0:path:Panel", TakeLog());
    EXPECT_NE(std::string::npos, console.GetText().find("behaviour failed"));
    // Only the throwing one left to call: nothing completed.
    Instance(animator, 1).SetEnabled(false);
    // The throwing behaviour still runs, as the log shows, but a call that ends in an exception
    // does not count as completed, so the result is false.
    EXPECT_FALSE(FireStateBehaviourMessage(player, Closed(), 0, kStateMessageEnter));
    EXPECT_EQ("throwing.enter", TakeLog());
}

TEST_F(StateMachineBehaviourScripting, ABehaviourTakingTheControllerAwayEndsTheReport)
{
    // The unbinding behaviour comes first, so the logging one behind it shows whether the report
    // goes on after the controller is gone.
    Animator& animator = NewAnimator({"UnbindingStateBehaviour", "LoggingStateBehaviour"});
    const StateMachineBehaviourPlayer& player = ControllerOf(animator).GetBehaviourPlayer();
    // Checked before firing, so the false at the end is known to be the work of the behaviour.
    ASSERT_TRUE(IsStateMachineBehaviourSenderBound(player));
    FireStateBehaviourMessage(player, Closed(), 0, kStateMessageEnter);
    EXPECT_EQ("unbinding.enter", TakeLog());
    EXPECT_FALSE(IsStateMachineBehaviourSenderBound(player));
}

TEST_F(StateMachineBehaviourScripting, AKeyWithoutBehavioursAndAnUnknownMessageCallNothing)
{
    Animator& animator = NewAnimator({"LoggingStateBehaviour", "SecondLoggingStateBehaviour"});
    const StateMachineBehaviourPlayer& player = ControllerOf(animator).GetBehaviourPlayer();
    AnimatorStateInfo other = Closed();
    // The key is the pair of state and layer: first a path without an entry on layer 0, then the
    // known Closed state on layer 1, where it has none.
    other.m_FullPathID = 999;
    EXPECT_FALSE(FireStateBehaviourMessage(player, other, 0, kStateMessageEnter));
    EXPECT_FALSE(FireStateBehaviourMessage(player, Closed(), 1, kStateMessageEnter));
    EXPECT_EQ("", TakeLog());
    // The unknown id is told once per behaviour that would have been called.
    Instance(animator, 1).SetEnabled(false);
    TestConsoleCapture console;
    EXPECT_FALSE(FireStateBehaviourMessage(player, Closed(), 0, 3));
    EXPECT_EQ("", TakeLog());
    const std::string text = console.GetText();
    const size_t first = text.find("Unknown Message ID: 3");
    ASSERT_NE(std::string::npos, first) << text;
    // Searching on from one character past the first hit shows that the message does not occur a
    // second time.
    EXPECT_EQ(std::string::npos, text.find("Unknown Message ID: 3", first + 1)) << text;
}

TEST_F(StateMachineBehaviourScripting, TheMethodSlotsTakeOnlyMethodsWithTheMessagesParameters)
{
    // The counts include the optional controller playable: state enter takes 3 parameters without
    // it and state exit 4 with it; the state machine messages take one less, 2 and 3.
    struct Case
    {
        const char* className;
        int32_t message;
        int32_t parameterCount; // -1: the slot stays empty
    } cases[] = {
        {"LoggingStateBehaviour", kStateMessageEnter, 3},
        {"LoggingStateBehaviour", kStateMessageExit, 4},
        {"LoggingStateBehaviour", kStateMessageUpdate, -1},
        {"LoggingStateBehaviour", kStateMachineMessageEnter, 2},
        {"LoggingStateBehaviour", kStateMachineMessageExit, 3},
        {"SecondLoggingStateBehaviour", kStateMessageEnter, 3},
        {"MismatchedStateBehaviour", kStateMessageEnter, -1},
        {"MismatchedStateBehaviour", kStateMachineMessageEnter, -1},
        {"MismatchedStateBehaviour", kStateMessageUpdate, 0},
        {"PlainStateBehaviour", kStateMessageEnter, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.message));
        ScriptingClassPtr klass = TestClass(c.className);
        // A cache no manager lists is built for the call and is the caller's to release.
        MonoManager* manager = GetMonoManagerPtr();
        // Asked before the cache is fetched, since the answer decides whether the reference must
        // be released below.
        const bool listed = manager != nullptr && manager->FindScriptCache(klass) != nullptr;
        MonoScriptCache* cache = GetOrCreateScriptCache(klass, nullptr, 0);
        ASSERT_NE(nullptr, cache);
        ScriptingMethodPtr method = cache->GetMethod(GetStateMachineBehaviourMethodSlot(c.message));
        // An empty slot counts as -1 and so stays apart from 0, which is a method that takes no
        // parameters.
        EXPECT_EQ(c.parameterCount, method != nullptr ? ScriptingMethodGetParamCount(method) : -1);
        if (!listed)
            cache->Release();
    }
    // A slot's method with another parameter count is called as it is.
    Animator& animator = NewAnimator({"MismatchedStateBehaviour"});
    const StateMachineBehaviourPlayer& player = ControllerOf(animator).GetBehaviourPlayer();
    // The mismatched enter method never got into its slot, so there is nothing to call, while the
    // update method without parameters is in its slot and runs.
    EXPECT_FALSE(FireStateBehaviourMessage(player, Closed(), 0, kStateMessageEnter));
    EXPECT_TRUE(FireStateBehaviourMessage(player, Closed(), 0, kStateMessageUpdate));
    EXPECT_EQ("mismatched.update", TakeLog());
}
