// The Animator frame update: the director's player-loop steps evaluate and write Animators, which
// outputs take part, culling and the catch-up update of a renderer becoming visible, the job
// ranges and worker counts, the evaluation passes' blending and root motion, who moves the root,
// and the write of an Animator without a transform hierarchy (its exposed transforms, their change
// marks, the skin matrices of its pose).
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationPasses.h"
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/AvatarTestSupport.h"
#include "Modules/Animation/CalculateAnimatorSkinMatrices.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/EvaluationRecords.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace za = zezazor::animation;
using animator_test::kClosedState;
using animator_test::kOpen;
using animator_test::kOpenState;

namespace
{
// The step of one frame at sixty frames a second, also used as an expected value: a root moving 1
// unit per second covers kFrame units in it. Frame counts below become times through it, so 30
// frames are half a second.
constexpr float kFrame = 1.0f / 60.0f;

// The frames run on a time manager of the tests' own.
StaticInitCleanupRegistration s_TimeManagerClass([](void*) { TimeManager::RegisterClass(*FindClassRegistration("TimeManager")); }, nullptr, 1);

// Fixture whose time stands still unless a test moves it. Frame() steps the whole loop through the
// swapped-in time manager, while tests calling UpdateAnimators or an evaluation pass directly skip
// the clock and advance the state machine themselves with UpdateStateMachines. Controllers and
// clips put into m_Assets go with the test; graphs made by NewClipOutput are recorded in m_Graphs
// and destroyed by the test's own DestroyGraphs call.
class AnimatorFrameUpdateTest : public animator_test::AnimatorSceneTest
{
protected:
    void SetUp() override
    {
        AnimatorSceneTest::SetUp();
        // The clock is static and outlives a test, so it is put back before the new manager takes
        // it as its source. Each test then starts from the same time, whatever ran before it.
        s_Now = 10.0;
        // Whatever stood in the slot is remembered before it is overwritten, since TearDown has to
        // put back that same pointer.
        m_PreviousTime = GetManagerFromTable(kTimeManagerSlot);
        m_Time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Time->SetRealTimeSource(&Clock);
        m_Time->ResetTime(true);
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        // The base fixture cleans up first, while the test's time manager is still in the table
        // and the world still counts as playing. The slot gets its earlier manager back before
        // m_Time is destroyed, so the table does not point at a destroyed object.
        AnimatorSceneTest::TearDown();
        SetIsWorldPlaying(false);
        SetManagerPtrInTable(kTimeManagerSlot, m_PreviousTime);
        DestroySingleObject(m_Time);
    }
    // A static function without state of its own, so that it can be handed over as a plain
    // function pointer; that is why s_Now has to be static too.
    static double Clock() { return s_Now; }

    // One frame of the player loop's time and director steps, in the loop's order.
    void Frame(float seconds = kFrame)
    {
        // The clock moves before the manager's update, which takes its step from the difference to
        // the last reading, and the director steps come last so that they work with the new step.
        // In another order the Animators would run on the previous frame's time.
        s_Now += seconds;
        m_Time->Update();
        animator_test::RunDirectorFrameSteps();
    }

    static float X(Animator& animator) { return animator.GetGameObject()->QueryTransform()->GetLocalPosition().x; }
    // Places the whole local position, so y and z become 0. The tests use it to plant a marker
    // such as 7, which no clip of the panel writes: a marker still there afterwards means that the
    // Animator was not written.
    static void SetX(Animator& animator, float x) { animator.GetGameObject()->QueryTransform()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f)); }
    // Lists just the Animator's own output, the one with its controller as source. Outputs of
    // further graphs that target the same Animator are left out, and handing the list to
    // UpdateAnimators moves no time.
    static AnimationOutputList OutputsOf(Animator& animator)
    {
        AnimationOutputList outputs(kMemTempAlloc);
        outputs.push_back(animator.GetOutput());
        return outputs;
    }
    static void PlayOpen(Animator& animator)
    {
        animator.Play(0, int32_t(kOpenState), 0.0f);
        // Play alone requests the state; the update with a step of zero enters it without moving
        // its time. An evaluation right after this sees Open by itself, with x at 100 and no
        // transition in progress.
        ControllerOf(animator).UpdateStateMachines(0.0f);
    }

    // A graph of the test's own with a clip playable of the clip, its output targeting the Animator.
    AnimationPlayableOutput& NewClipOutput(Animator& animator, AnimationClip& clip, float weight)
    {
        PlayableGraph* graph = GetDirectorManager().CreateGraph("Extra");
        // The handle is kept rather than the pointer, as DestroyGraphs destroys by handle. The
        // graph is separate from the one the Animator's controller plays in, so releasing the
        // Animator does not stand in for destroying it.
        m_Graphs.push_back(graph->GetHandle());
        AnimationClipPlayable* playable = graph->CreatePlayable<AnimationClipPlayable>(0);
        playable->SetClip(&clip);
        AnimationPlayableOutput* output = AnimationPlayableOutput::Create(*graph, "Extra");
        output->m_OutputWeight = weight;
        output->SetSourcePlayable(playable);
        // The target is set last, when weight and source are already in place. From here on the
        // Animator counts this output among its bound ones, next to the controller's.
        output->SetTarget(&animator, &animator);
        return *output;
    }

    // A one-layer panel controller whose states both play clip; both go with the test.
    AnimatorController* NewControllerOf(AnimationClip* clip)
    {
        AnimatorController* controller = animator_test::NewControllerPlaying(clip);
        m_Assets.push_back(controller);
        m_Assets.push_back(clip);
        return controller;
    }

    // Called at the end of a test that made graphs, while the Animator they target still exists.
    // Processing the director's commands right away finishes the queued part of the destruction
    // before the fixture tears down, and clearing the list makes a second call do nothing.
    void DestroyGraphs()
    {
        for (const HPlayableGraph& handle : m_Graphs)
            GetDirectorManager().DestroyGraph(handle);
        m_Graphs.clear();
        GetDirectorManager().ProcessCommands();
    }

    static inline double s_Now = 0.0;
    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
    std::vector<HPlayableGraph> m_Graphs;
};
}

// ---- Over the player loop --------------------------------------------------------------------------

TEST_F(AnimatorFrameUpdateTest, APanelOpensThroughItsTransitionOverThePlayerLoopSteps)
{
    Animator& animator = NewPanel("Panel");
    Frame();
    EXPECT_EQ(0.0f, X(animator));
    ASSERT_EQ(Animator::kParameterStored, animator.SetBool(kOpen, true));
    // The reference is held over all the frames below, so it relies on nothing rebinding the
    // Animator or replacing its controller in the loop.
    const za::StateMachineMemory& memory = *ControllerOf(animator).GetLayerStateMachineMemory(0);
    bool sawTransition = false;
    bool sawBetween = false;
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame();
        if (memory.m_InTransition)
        {
            sawTransition = true;
            // Closed holds x at 0 and Open at 100, so a linear cross-fade puts x at 100 times the
            // progress: a quarter of the way through, x is 25. Progress and position are read
            // after the same frame and must agree.
            EXPECT_NEAR(100.0f * memory.m_TransitionProgress, X(animator), 1e-3f) << frame;
            // Values strictly between the two ends are required as well, since a transition that
            // jumped from 0 to 100 would still end at the right place.
            sawBetween |= X(animator) > 0.0f && X(animator) < 100.0f;
        }
    }
    EXPECT_TRUE(sawTransition);
    EXPECT_TRUE(sawBetween);
    // The thirty frames are half a second, enough for the transition to finish. Open then plays
    // alone, so its value must arrive exactly, without blending error.
    EXPECT_EQ(100.0f, X(animator));
}

// ---- Which outputs and Animators take part ----------------------------------------------------------

// A clip curve on the Animator's own float "weight" drives the controller's parameter of that
// name over the player-loop steps: the parameter follows the curve (0 to 1 over the clip's second)
// at the state's time every frame, not its default of 0.7.
TEST_F(AnimatorFrameUpdateTest, AClipCurveOnAFloatParameterDrivesItEveryFrame)
{
    const uint32_t weight = AnimationNameHash("weight");
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    AnimationCurve curve(kMemAnimation);
    for (float time : {0.0f, 1.0f})
    {
        AnimationCurve::Key key(time, time);
        // With both slopes at 1 between the keys (0, 0) and (1, 1) the curve is a straight line,
        // so its value equals its time: 0.3 seconds in, the parameter must read 0.3.
        key.inSlope = key.outSlope = 1.0f;
        curve.AddKey(key);
    }
    clip->AddFloatCurve(curve, core::string(), &Animator::GetClassTypeStatic(), core::string("weight"), PPtr<MonoScript>());
    clip->BuildMuscleClip();
    AnimatorController* controller = animator_test::NewControllerWithFloat(clip, weight, 0.7f);
    m_Assets.push_back(controller);
    m_Assets.push_back(clip);

    Animator& animator = AddAnimator(NewGameObject("Weighted"), controller);
    bool moved = false;
    for (int frame = 0; frame < 6; ++frame)
    {
        // Six steps of 0.1 seconds stay below the clip's length of one second. The normalized time
        // therefore does not pass 1 and can be compared with the curve's value directly, with no
        // wrapping to allow for.
        Frame(0.1f);
        AnimatorStateInfo state;
        ASSERT_TRUE(ControllerOf(animator).GetAnimatorStateInfo(0, kStateInfoCurrent, state));
        float value = -1.0f;
        ASSERT_EQ(kParameterSuccess, ControllerOf(animator).GetFloat(weight, value));
        EXPECT_NEAR(state.m_NormalizedTime, value, 1e-4f) << "frame " << frame;
        // Guards against a comparison that holds because nothing ran: with state time and
        // parameter both stuck at 0 every frame would match. The state has to get past 0.2 at
        // least once.
        moved = moved || state.m_NormalizedTime > 0.2f;
    }
    EXPECT_TRUE(moved);
}

TEST_F(AnimatorFrameUpdateTest, AnOutputWithoutASourceBindsItsTargetWithoutEvaluatingIt)
{
    Animator& animator = NewPanel("Panel");
    PlayableGraph* graph = GetDirectorManager().CreateGraph("Empty");
    m_Graphs.push_back(graph->GetHandle());
    AnimationPlayableOutput* empty = AnimationPlayableOutput::Create(*graph, "Empty");
    empty->SetTarget(&animator, &animator);
    // Releasing the Animator undoes its binding, so that IsInitialized turning true below can be
    // put down to the update with the sourceless output.
    animator.Release();
    SetX(animator, 7.0f);
    ASSERT_FALSE(animator.IsInitialized());
    AnimationOutputList outputs(kMemTempAlloc);
    outputs.push_back(empty);
    UpdateAnimators(outputs, true, true, false);
    EXPECT_TRUE(animator.IsInitialized());
    // The marker survives although evaluation and write were both requested: an output with no
    // source gives the Animator no input, so there is no pose to write. Closed would have put x at
    // 0.
    EXPECT_EQ(7.0f, X(animator));
    // The Animator's own output, with its controller as source, is evaluated: Closed puts x at 0.
    UpdateAnimators(OutputsOf(animator), true, true, false);
    EXPECT_EQ(0.0f, X(animator));
    DestroyGraphs();
}

TEST_F(AnimatorFrameUpdateTest, ADisabledAnimatorIsSkippedUnlessTheUpdateIsForced)
{
    Animator& animator = NewPanel("Panel");
    UpdateAnimators(OutputsOf(animator), true, true, false);
    animator.SetEnabled(false);
    // The marker is planted after the first update, which had put x at Closed's 0. It tells a
    // skipped update, which leaves 7, from a forced one, which writes 0 again.
    SetX(animator, 7.0f);
    UpdateAnimators(OutputsOf(animator), true, true, false);
    EXPECT_EQ(7.0f, X(animator));
    UpdateAnimators(OutputsOf(animator), true, true, true);
    EXPECT_EQ(0.0f, X(animator));
}

TEST_F(AnimatorFrameUpdateTest, TwoOutputsOfOneAnimatorBlendInOneJobTheControllersFirst)
{
    // The scene's x when bound is the default value blends start from.
    GameObject& panel = NewGameObject("Panel");
    // The position has to be set before the Animator is added, because binding captures the
    // scene's value as the default. Set later, it would be an ordinary transform value that the
    // blend does not start from.
    panel.QueryTransform()->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    Animator& animator = AddAnimator(panel);
    AnimationPlayableOutput& extra = NewClipOutput(animator, *NewClip(50.0f), 0.5f);
    ASSERT_EQ(2u, animator.GetBoundOutputCount());
    AnimationOutputList outputs(kMemTempAlloc);
    // Listed after the controller's output or before it, the controller's input comes first: the
    // clip at half weight blends over Closed's x = 0 (one job); in a job of its own it would have
    // blended over the default 10 (30), and first it would have been overridden (0).
    for (bool extraFirst : {false, true})
    {
        outputs.clear();
        outputs.push_back(extraFirst ? static_cast<PlayableOutput*>(&extra) : animator.GetOutput());
        outputs.push_back(extraFirst ? animator.GetOutput() : static_cast<PlayableOutput*>(&extra));
        // Puts x back to 10 in each round, so that the 25 left by the first order cannot pass for
        // the result of the second.
        SetX(animator, 10.0f);
        UpdateAnimators(outputs, true, true, false);
        // The controller's input gives 0, then the clip blends over it at half weight: 0 + (50 -
        // 0) * 0.5 = 25. Over the bound default it would be 10 + (50 - 10) * 0.5 = 30.
        EXPECT_FLOAT_EQ(25.0f, X(animator)) << extraFirst;
    }
    DestroyGraphs();
}

TEST_F(AnimatorFrameUpdateTest, AnUnscaledAnimatorAnimatesAtTimeScaleZero)
{
    struct Case
    {
        int32_t mode;
        bool moves;
    } cases[] = {{Animator::kUpdateScaled, false}, {Animator::kUpdateUnscaled, true}};
    for (const Case& c : cases)
    {
        // The mode is the graph's when the controller creates it.
        Animator& animator = AddAnimator(NewGameObject("Panel"), nullptr);
        animator.SetUpdateMode(c.mode);
        animator.SetRuntimeAnimatorController(m_Controller);
        m_Time->SetTimeScale(0.0f);
        // One frame runs before the parameter changes, so the Animator is bound and sits in Closed
        // when the transition is asked for.
        Frame();
        animator.SetBool(kOpen, true);
        for (int frame = 0; frame < 10; ++frame)
            Frame();
        EXPECT_EQ(c.moves, X(animator) > 0.0f) << c.mode;
        // The scale belongs to the time manager shared by both cases, so it is restored before the
        // next Animator is made.
        m_Time->SetTimeScale(1.0f);
        DestroyComponent(animator);
    }
}

// ---- Culling ----------------------------------------------------------------------------------------

TEST_F(AnimatorFrameUpdateTest, CullAllWithoutRenderersEvaluatesOnceAfterBindingThenNoMore)
{
    struct Case
    {
        int32_t culling;
        bool keepsEvaluating;
    } cases[] = {{Animator::kCullNone, true}, {Animator::kCullAll, false}};
    for (const Case& c : cases)
    {
        Animator& animator = NewPanel("Panel");
        animator.SetCullingMode(c.culling);
        // Rebinding after the mode is set makes the evaluation that follows a binding due again,
        // now under the culling mode of the case. That is why even the culled Animator writes 0 in
        // the next frame.
        animator.Rebind(false);
        SetX(animator, 7.0f);
        Frame();
        EXPECT_EQ(0.0f, X(animator)) << c.culling;
        // The second marker is planted once the evaluation owed to the binding is spent. With
        // culling it stays at 7 through two more frames; without culling the first of them already
        // overwrites it.
        SetX(animator, 7.0f);
        Frame();
        Frame();
        EXPECT_EQ(c.keepsEvaluating ? 0.0f : 7.0f, X(animator)) << c.culling;
        DestroyComponent(animator);
    }
}

TEST_F(AnimatorFrameUpdateTest, ARendererBecomingVisibleUpdatesACulledAnimatorAtOnce)
{
    Renderer* line = nullptr;
    Animator& animator = NewCullAllPanelWithLid(line);
    ASSERT_FALSE(animator.IsVisible());
    // Two frames use up the evaluation an Animator gets after binding despite culling. The marker
    // and the third frame then prove that it is really culled before the renderer reports itself
    // visible.
    Frame();
    Frame();
    SetX(animator, 7.0f);
    Frame();
    ASSERT_EQ(7.0f, X(animator));
    // Within the visibility call, before any further frame.
    line->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(0.0f, X(animator));
}

// ---- Jobs ---------------------------------------------------------------------------------------------

TEST(AnimatorJobRanges, EveryRangeButTheLastHoldsAtLeastTheSquareRootAndThereAreAtMostSixteen)
{
    // Sixteen entries are the most the split may fill; the count it returns is checked against
    // that before the entries are used for more than reading.
    JobRange ranges[16];
    for (int32_t workers : {1, 2, 8, 128})
        for (int32_t count : {1, 2, 3, 15, 16, 17, 100, 257, 1000, 5000})
        {
            // For 17 jobs the root is 4.12, so a range holds at least 5 and at most four ranges
            // come out. For 5000 the minimum is 71, which would allow about 70 ranges, so there
            // the limit of sixteen decides.
            const int32_t minimum = AnimatorJobsPerRange(count);
            EXPECT_EQ(int32_t(std::ceil(std::sqrt(double(count)))), minimum) << count;
            const int32_t rangeCount = SplitWorkIntoJobRangesForWorkers(ranges, count, minimum, workers);
            ASSERT_GE(rangeCount, 1);
            EXPECT_LE(rangeCount, 16) << count << " " << workers;
            int64_t covered = 0;
            for (int32_t r = 0; r < rangeCount; ++r)
            {
                // Each range must begin where the one before ended. Together with the final sum
                // this proves that every job is covered once: no gap, no overlap and nothing past
                // the end.
                EXPECT_EQ(covered, ranges[r].firstItem);
                if (r + 1 < rangeCount)
                {
                    // The last range is exempt, because it takes what is left over and may be
                    // smaller than the minimum.
                    EXPECT_GE(ranges[r].itemCount.load(), minimum) << count << " " << workers;
                }
                covered += ranges[r].itemCount.load();
            }
            EXPECT_EQ(count, covered);
        }
}

TEST_F(AnimatorFrameUpdateTest, ResultsMatchAtOneTwoAndEightWorkers)
{
    // Panels in separate hierarchies and several under one root (one write batch between them),
    // opening on different frames.
    constexpr int kPanels = 40;
    std::vector<Animator*> animators;
    // Every fourth panel hangs under the shelf, so 10 of the 40 Animators share one hierarchy and
    // must not be written by two jobs at once. The other 30 each have a hierarchy of their own.
    GameObject& shelf = NewGameObject("Shelf");
    for (int i = 0; i < kPanels; ++i)
        animators.push_back(&AddAnimator(i % 4 == 0 ? NewChild(shelf, "Panel") : NewGameObject("Panel")));
    auto run = [&] {
        // Each run starts by forcing every panel back to Closed and running a frame. Without that
        // the second run would begin with panels already open and could not match the first.
        for (Animator* animator : animators)
        {
            animator->SetBool(kOpen, false);
            animator->Play(0, int32_t(kClosedState), 0.0f);
        }
        Frame();
        std::vector<float> positions;
        for (int frame = 0; frame < 12; ++frame)
        {
            // Spreads the openings over the twelve frames: panels 0, 12, 24 and 36 start on frame
            // 0, panels 1, 13, 25 and 37 on frame 1. The jobs of one frame thus mix still, moving
            // and finished panels.
            for (int i = 0; i < kPanels; ++i)
                if (i % 12 == frame)
                    animators[size_t(i)]->SetBool(kOpen, true);
            Frame();
            for (Animator* animator : animators)
                positions.push_back(X(*animator));
        }
        return positions;
    };
    // The reference run comes before the test creates a job queue; the runs with workers are
    // measured against it.
    const std::vector<float> inline_ = run();
    for (int32_t workers : {1, 2, 8})
    {
        CreateJobQueue("Job", "Worker", workers);
        // Compares all 480 positions for exact equality, with no tolerance. Results may not depend
        // on how the jobs were split or in which order they finished.
        EXPECT_EQ(inline_, run()) << workers;
        DestroyJobQueue();
    }
    // The last value belongs to panel 39, which opens on frame 3 (39 % 12) and has had nine frames
    // to move. It shows that the runs did not agree merely by staying at 0.
    EXPECT_GT(inline_.back(), 0.0f);
}

// ---- Evaluation passes --------------------------------------------------------------------------------

TEST_F(AnimatorFrameUpdateTest, OneOutputAtWeightOneIsExactAndAtHalfWeightGivesHalfTheClipsValue)
{
    struct Case
    {
        float weight;
        float x;
    } cases[] = {{1.0f, 100.0f}, {0.5f, 50.0f}, {0.25f, 25.0f}};
    for (const Case& c : cases)
    {
        Animator& animator = NewPanel("Panel");
        ASSERT_TRUE(animator.EnsureBound());
        // This is the weight of the output as a whole, not of a layer or state. Below 1 the pose
        // blends over the bound default x of 0, so 0.25 gives 0 + (100 - 0) * 0.25 = 25, while 1
        // has to pass the clip's value through unrounded.
        animator.GetOutput()->m_OutputWeight = c.weight;
        PlayOpen(animator);
        UpdateAnimators(OutputsOf(animator), true, true, false);
        if (c.weight == 1.0f)
            EXPECT_EQ(c.x, X(animator));
        else
            EXPECT_FLOAT_EQ(c.x, X(animator)) << c.weight;
        DestroyComponent(animator);
    }
}

// A controller of two layers (the second additive), each a chain of three states on bools with
// a restart trigger from any state and transitions the source state interrupts, playing clips
// of the children: the first moves "Body", the second "Body" and "Arm", the third "Leg".
TEST_F(AnimatorFrameUpdateTest, ChildrenAnimateAlikeWithAndWithoutTheRootMotionPass)
{
    constexpr uint32_t kStates = 3;
    const auto hash = [](const char* name, uint32_t index) { return AnimationNameHash((std::string(name) + std::to_string(index)).c_str()); };
    za::ControllerDescription description;
    for (uint32_t i = 0; i < kStates; ++i)
        description.parameters.push_back({hash("next", i), za::kBoolType, 0.0f});
    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        description.parameters.push_back({hash("restart", layer), za::kTriggerType, 0.0f});
        za::StateMachineDescription machine;
        for (uint32_t i = 0; i < kStates; ++i)
        {
            za::StateDescription state;
            // State names run on across the layers, state0 to state2 in the first and state3 to
            // state5 in the second, so no hash stands for two states. The "next" parameters, in
            // contrast, are shared by both layers.
            state.nameID = state.fullPathID = hash("state", layer * kStates + i);
            state.loop = true;
            // Clip indices are shifted by one in the second layer, whose states play clips 1, 2
            // and 0. In matching states the two layers therefore animate different children, and
            // the additive layer meets children the first does not write at that moment.
            state.clips = {int32_t((i + layer) % kStates)};
            za::TransitionDescription next;
            // The last state leads back to the first, so the layers keep moving through their
            // states for the whole run.
            next.destination = (i + 1) % kStates;
            next.duration = 0.25f;
            next.interruptionSource = za::kInterruptionSource;
            next.conditions = {{za::kConditionIf, hash("next", i), 0.0f}};
            state.transitions = {next};
            machine.states.push_back(state);
        }
        za::TransitionDescription restart;
        restart.duration = 0.1f;
        restart.conditions = {{za::kConditionIf, hash("restart", layer), 0.0f}};
        machine.anyStateTransitions = {restart};
        description.stateMachines.push_back(machine);
        description.layers.push_back({layer, 0, 1.0f, layer == 0 ? za::kLayerBlendingOverride : za::kLayerBlendingAdditive});
    }
    AnimatorController* controller = serialize_test::Create<AnimatorController>();
    m_Assets.push_back(controller);
    controller->SetController(za::BuildControllerConstant(description, controller->GetAllocator()), 0);
    // The order matters: a state's clip index is a position in this list, which becomes the
    // controller's clip list below.
    const std::vector<std::vector<const char*>> paths = {{"Body"}, {"Body", "Arm"}, {"Leg"}};
    for (size_t c = 0; c < paths.size(); ++c)
    {
        AnimationClip* clip = serialize_test::Create<AnimationClip>();
        m_Assets.push_back(clip);
        // The lengths differ (0.5, 1.5 and 2.5 seconds), so cross-fades mix clips that loop at
        // different times.
        const float length = 0.5f + float(c);
        for (const char* path : paths[c])
        {
            Vector3Curve curve;
            for (float time : {0.0f, length})
            {
                Vector3Keyframe key(time, Vector3f(time, float(c), -time));
                key.inSlope = key.outSlope = Vector3f(1.0f, 0.5f, -1.0f);
                curve.AddKey(key);
            }
            clip->AddPositionCurve(curve, core::string(path));
        }
        clip->m_AnimationClipSettings.m_LoopTime = true;
        clip->BuildMuscleClip();
        controller->GetClipList().push_back(PPtr<AnimationClip>(clip));
    }
    // Runs after both the constant and the clip list are filled in, since the states refer to the
    // clips by index.
    controller->AwakeFromLoad(kAwakeFromLoadDefault);

    // Asking for root motion keeps the root-motion pass of the first; the second needs none.
    std::vector<Animator*> animators;
    for (bool rootMotion : {true, false})
    {
        GameObject& root = NewGameObject("Mover");
        NewChild(root, "Body").QueryTransform()->SetLocalPosition(Vector3f(5.0f, 6.0f, 7.0f));
        NewChild(root, "Arm").QueryTransform()->SetLocalPosition(Vector3f(-1.0f, 2.0f, -3.0f));
        NewChild(root, "Leg").QueryTransform()->SetLocalPosition(Vector3f(4.0f, -2.0f, 0.5f));
        Animator& animator = AddAnimator(root, controller);
        animator.SetApplyRootMotion(rootMotion);
        animators.push_back(&animator);
    }
    const auto child = [](Animator& animator, int32_t index) {
        return animator.GetGameObject()->QueryTransform()->GetChild(index)->GetLocalPosition();
    };
    for (uint32_t frame = 0; frame < 240; ++frame)
    {
        for (Animator* animator : animators)
        {
            // A script places the children every frame: only what the Animator animates moves.
            for (int32_t c = 0; c < 3; ++c)
                animator->GetGameObject()->QueryTransform()->GetChild(c)->SetLocalPosition(Vector3f(float(frame), float(c), 1.0f));
            // Each bool is on for two frames out of eleven, shifted by three for each state: next0
            // on frames 0 and 1, next1 on 8 and 9, next2 on 5 and 6. Short, staggered pulses make
            // transitions start while others are still running.
            for (uint32_t b = 0; b < kStates; ++b)
                animator->SetBool(int32_t(hash("next", b)), (frame + 3 * b) % 11 < 2);
            // Fires on frames 36, 73, 110 and so on. As 37 is odd, the frames alternate between
            // even and odd, and so do the layers that are restarted.
            if (frame % 37 == 36)
                animator->SetTrigger(int32_t(hash("restart", frame % 2)));
        }
        Frame();
        for (int32_t c = 0; c < 3; ++c)
        {
            const Vector3f full = child(*animators[0], c);
            const Vector3f skipped = child(*animators[1], c);
            // Exact equality is meant: skipping the root-motion pass may save work but not change
            // a single bit. A child that neither Animator writes keeps the script's position of
            // this frame and matches as well.
            ASSERT_TRUE(full.x == skipped.x && full.y == skipped.y && full.z == skipped.z)
                << "frame " << frame << " child " << c << ": " << full.x << ", " << full.y << ", " << full.z << " against " << skipped.x << ", "
                << skipped.y << ", " << skipped.z;
        }
    }
    EXPECT_NE(5.0f, child(*animators[1], 0).x);
}

// A transition broken off by one from its destination cross-fades from the layer's pose of the
// moment it broke off: the frozen pose is captured, so "Body" goes on from where it was.
TEST_F(AnimatorFrameUpdateTest, AnInterruptedTransitionFadesFromThePoseItHadReached)
{
    const uint32_t toB = AnimationNameHash("toB");
    const uint32_t toC = AnimationNameHash("toC");
    za::ControllerDescription description;
    description.parameters = {{toB, za::kBoolType, 0.0f}, {toC, za::kBoolType, 0.0f}};
    za::StateMachineDescription machine;
    for (uint32_t i = 0; i < 3; ++i)
    {
        za::StateDescription state;
        state.nameID = state.fullPathID = AnimationNameHash(("state" + std::to_string(i)).c_str());
        state.loop = true;
        state.clips = {int32_t(i)};
        machine.states.push_back(state);
    }
    za::TransitionDescription toSecond;
    toSecond.destination = 1;
    toSecond.duration = 1.0f;
    toSecond.fixedDuration = true;
    // Lets transitions leaving the destination state break this one off. Without it the change to
    // the third state would have to wait for the first fade to end, and there would be no
    // half-reached pose to freeze.
    toSecond.interruptionSource = za::kInterruptionDestination;
    toSecond.conditions = {{za::kConditionIf, toB, 0.0f}};
    machine.states[0].transitions = {toSecond};
    // Copies the one-second fixed duration along with the rest, which the checks at the half and
    // at the end of the fade depend on.
    za::TransitionDescription toThird = toSecond;
    toThird.destination = 2;
    toThird.interruptionSource = za::kInterruptionNone;
    toThird.conditions = {{za::kConditionIf, toC, 0.0f}};
    machine.states[1].transitions = {toThird};
    description.stateMachines.push_back(machine);
    description.layers.push_back({0, 0, 1.0f, za::kLayerBlendingOverride});
    AnimatorController* controller = serialize_test::Create<AnimatorController>();
    m_Assets.push_back(controller);
    controller->SetController(za::BuildControllerConstant(description, controller->GetAllocator()), 0);
    for (int c = 0; c < 3; ++c)
    {
        AnimationClip* clip = serialize_test::Create<AnimationClip>();
        m_Assets.push_back(clip);
        Vector3Curve curve;
        // Both keys hold the same value, so each clip keeps "Body" still at x = 0, 10 or 20. Any
        // movement seen then comes from the fades and not from the clips' own time.
        for (float time : {0.0f, 1.0f})
            curve.AddKey(Vector3Keyframe(time, Vector3f(10.0f * float(c), 0.0f, 0.0f)));
        clip->AddPositionCurve(curve, core::string("Body"));
        clip->m_AnimationClipSettings.m_LoopTime = true;
        clip->BuildMuscleClip();
        controller->GetClipList().push_back(PPtr<AnimationClip>(clip));
    }
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    GameObject& root = NewGameObject("Mover");
    Transform& body = *NewChild(root, "Body").QueryTransform();
    // A value outside everything the clips can give: had "Body" not been animated, the exact check
    // for 0 after the first frames would fail at once.
    body.SetLocalPosition(Vector3f(-100.0f, 0.0f, 0.0f));
    Animator& animator = AddAnimator(root, controller);

    for (int frame = 0; frame < 5; ++frame)
        Frame();
    ASSERT_EQ(0.0f, body.GetLocalPosition().x);
    animator.SetBool(int32_t(toB), true);
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    const float reached = body.GetLocalPosition().x;
    // Half a second into a one-second fade from 0 to 10 the value is near 5. The wide bounds only
    // make sure that the interruption comes in the middle; the checks below use the value actually
    // reached.
    ASSERT_GT(reached, 2.0f);
    ASSERT_LT(reached, 8.0f);
    animator.SetBool(int32_t(toC), true);
    // This frame starts the second transition, so it is not counted among the thirty that make up
    // half of the fade.
    Frame();
    // one second of fade from the frozen pose: half-way after half of it, at the end after all
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    // With 5 reached, half-way to 20 is 12.5; a fade starting from the second clip's 10 would give
    // 15 and one from 0 would give 10. One frame of the fade is about 0.25, so the tolerance of
    // 0.1 also catches a fade that is a frame early or late.
    EXPECT_NEAR((reached + 20.0f) * 0.5f, body.GetLocalPosition().x, 0.1f) << "the fade starts from the frozen pose";
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    EXPECT_NEAR(20.0f, body.GetLocalPosition().x, 1e-4f) << "the fade ran from the moment of the interruption";
}

TEST_F(AnimatorFrameUpdateTest, AnInputWhosePlayableWasDestroyedAddsNothing)
{
    Animator& animator = NewPanel("Panel");
    AnimationPlayableOutput& extra = NewClipOutput(animator, *NewClip(50.0f), 1.0f);
    ASSERT_TRUE(animator.EnsureBound());
    PlayOpen(animator);
    const HPlayable clipHandle = extra.GetSourcePlayable()->GetHandle();
    // Builds the job by hand and runs the root-motion pass alone, then reads the root's x from the
    // evaluation's output values. No transform is written, so the second call does not start from
    // the first one's result.
    const auto rootX = [&](bool destroyed) {
        AnimatorJob job;
        job.animator = &animator;
        job.transform = animator.GetGameObject()->QueryTransform()->GetTransformAccess();
        job.avatarDataSet = &animator.GetAvatarDataSetForUpdate();
        job.sceneBinding = &animator.GetSceneBinding();
        job.constant = &animator.GetEvaluationConstant();
        job.inputs.push_back(AnimatorJobInput{1.0f, animator.GetControllerPlayable()->GetHandle(), 0});
        job.inputs.push_back(AnimatorJobInput{1.0f, clipHandle, 0});
        // Changing the version makes the handle stale without destroying the playable, so the pass
        // meets an input that no longer resolves while the test's graph stays intact.
        if (destroyed)
            job.inputs[1].source.m_Version += 2;
        ProcessAnimatorRootMotionPass(animator, job);
        const za::ValueArray& values = *animator.GetAvatarDataSet().m_Output->m_Values;
        return values.m_PositionValues[uint32_t(animator.GetSceneBinding().m_Constant->m_RootPositionIndex)].x;
    };
    // Both inputs override at full weight, so the later one wins and the clip's 50 replaces Open's
    // 100. With the second handle stale, the controller's 100 is left as it was.
    EXPECT_EQ(50.0f, rootX(false));
    EXPECT_EQ(100.0f, rootX(true));
    DestroyGraphs();
}

TEST_F(AnimatorFrameUpdateTest, AZeroStepGivesZeroVelocities)
{
    Animator& animator = AddAnimator(NewGameObject("Mover"), NewControllerOf(animator_test::NewMovingClip()));
    animator.SetApplyRootMotion(true);
    ASSERT_TRUE(animator.EnsureBound());
    struct Case
    {
        float deltaTime;
        float velocity;
    } cases[] = {{0.5f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // The state machine advances half a second in both cases, independently of the step given
        // to the pass below. The motion is therefore 0.5 each time and only the divisor changes.
        ControllerOf(animator).UpdateStateMachines(0.5f);
        AnimatorJob job;
        job.animator = &animator;
        job.avatarDataSet = &animator.GetAvatarDataSetForUpdate();
        job.sceneBinding = &animator.GetSceneBinding();
        job.constant = &animator.GetEvaluationConstant();
        job.inputs.push_back(AnimatorJobInput{1.0f, animator.GetControllerPlayable()->GetHandle(), 0});
        // The velocity is the motion divided by this step: 0.5 / 0.5 = 1. For a step of 0 the
        // division would give infinity, so the velocities must come out as 0 while the motion
        // itself is kept.
        job.avatarDataSet->m_Input->m_DeltaTime = c.deltaTime;
        ProcessAnimatorRootMotionPass(animator, job);
        const Animator::RootMotion& motion = animator.GetRootMotion();
        EXPECT_NEAR(0.5f, motion.deltaPosition.x, 1e-5f) << c.deltaTime;
        EXPECT_NEAR(c.velocity, motion.velocity.x, 1e-5f) << c.deltaTime;
        EXPECT_EQ(0.0f, motion.angularVelocity.x);
        EXPECT_EQ(0.0f, motion.angularVelocity.y);
        EXPECT_EQ(0.0f, motion.angularVelocity.z);
    }
}

// ---- Root motion --------------------------------------------------------------------------------------

TEST_F(AnimatorFrameUpdateTest, ARootMovingOneUnitPerSecondMovesOneSixtiethPerFrameAtSixtyFrames)
{
    Animator& animator = AddAnimator(NewGameObject("Mover"), NewControllerOf(animator_test::NewMovingClip()));
    animator.SetApplyRootMotion(true);
    // The time manager's first steps are its own (a skipped advance, then its start-up step).
    Frame();
    Frame();
    for (int frame = 0; frame < 20; ++frame)
    {
        // Root motion adds to wherever the object stands, so each frame is checked against the
        // position just before it and not against an absolute time.
        const float before = X(animator);
        Frame();
        EXPECT_NEAR(kFrame, animator.GetRootMotion().deltaPosition.x, 1e-4f) << frame;
        // The tolerance is wider than the position's because dividing by a sixtieth magnifies
        // errors sixty times: 0.0001 in the motion becomes 0.006 in the velocity.
        EXPECT_NEAR(1.0f, animator.GetRootMotion().velocity.x, 1e-2f) << frame;
        EXPECT_NEAR(before + kFrame, X(animator), 1e-4f) << frame;
    }
}

TEST_F(AnimatorFrameUpdateTest, WithoutRootMotionOrAHandlerTheRootCurvesPlaceTheRoot)
{
    Animator& animator = AddAnimator(NewGameObject("Mover"), NewControllerOf(animator_test::NewMovingClip()));
    Frame();
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    // Thirty-one frames of 1/60 s into a curve whose x is its time.
    EXPECT_NEAR(30.0f * kFrame, X(animator), 2.0f * kFrame);
}

TEST_F(AnimatorFrameUpdateTest, AReceiverThatHandlesTheBuiltinMoveKeepsTheAnimatorFromMovingItsTransform)
{
    // The callback is a lambda without captures, so it talks to the test through these statics.
    // They are set anew for each case, since they keep their values from the one before.
    static bool s_Handles = false;
    static int s_Received = 0;
    GetMessageHandler().RegisterMessageCallback(
        TestRecorder::GetClassTypeStatic(),
        kOnAnimatorMoveBuiltin,
        [](Object*, int32_t, MessageData& data) {
            ++s_Received;
            if (s_Handles)
                data.GetData<RootMotionData*>()->handled = 1;
        },
        kOnAnimatorMoveBuiltin.parameterType);
    // Done once after registering and before either case makes its objects, so that the new
    // callback is in effect when the update sends the message.
    GetMessageHandler().ResolveCallbacks();
    for (bool handles : {false, true})
    {
        s_Handles = handles;
        s_Received = 0;
        GameObject& mover = NewGameObject("Mover");
        ::AddComponent(mover, TestRecorder::GetClassTypeStatic());
        Animator& animator = AddAnimator(mover, NewControllerOf(animator_test::NewMovingClip()));
        animator.SetApplyRootMotion(true);
        ASSERT_TRUE(animator.EnsureBound());
        ControllerOf(animator).UpdateStateMachines(0.5f);
        UpdateAnimators(OutputsOf(animator), true, true, false);
        // The message has to arrive exactly once in both cases: the receiver is asked before the
        // Animator decides whether to move the transform, and its answer in handled makes the
        // difference.
        EXPECT_EQ(1, s_Received) << handles;
        EXPECT_NEAR(handles ? 0.0f : 0.5f, X(animator), 1e-5f) << handles;
        DestroyComponent(animator);
    }
}

// ---- Override controllers over the player loop -------------------------------------------------------

TEST_F(AnimatorFrameUpdateTest, AnAnimatorOnAnOverrideWritesTheReplacementAndRebindsWhenTheBaseChanges)
{
    // The base's closed state writes x = 1; the override plays a clip writing x = 3 instead.
    AnimatorController* base = NewController(1, 1.0f);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    base->GetAnimationClips(clips);
    AnimatorOverrideController* overrides = serialize_test::Create<AnimatorOverrideController>();
    m_Assets.push_back(overrides);
    overrides->SetController(base);
    // Each entry pairs the clip of the base with its replacement. The pair is keyed by the clip
    // itself, so a new clip in the same place of the base is not replaced.
    overrides->GetClips().push_back(AnimationClipOverride{PPtr<AnimationClip>(clips[0]), PPtr<AnimationClip>(NewClip(3.0f))});
    overrides->AwakeFromLoad(kAwakeFromLoadDefault);
    Animator& animator = AddAnimator(NewGameObject("Panel"), overrides);
    Frame();
    EXPECT_EQ(3.0f, X(animator));

    // The base now plays a clip writing x = 5 there, which nothing replaces: its message reaches
    // the Animator through the override, and the next frame binds again.
    m_Assets.push_back(clips[0]);
    // Takes the old clip out of the base's list, which is why it was put into m_Assets first. The
    // list is changed directly, so users learn of it through the notification below.
    base->GetClipList()[0] = PPtr<AnimationClip>(animator_test::NewPositionClip(5.0f));
    const uint32_t version = animator.GetBindingVersion();
    NotifyControllerUsers(*base, kDidModifyAnimatorController);
    Frame();
    EXPECT_EQ(5.0f, X(animator));
    // The new x alone could come from an evaluation on old bindings; the higher version shows that
    // the Animator really bound again.
    EXPECT_GT(animator.GetBindingVersion(), version);
}

// ---- Stream handles ------------------------------------------------------------------------------------

TEST_F(AnimatorFrameUpdateTest, EveryFrameReadsTheAnimatorsPropertyHandlesAndRefreshesItsTransformHandles)
{
    Animator& animator = NewPanel("Panel");
    GameObject& lamp = NewChild(*animator.GetGameObject(), "Lamp");
    GameObject& shelf = NewGameObject("Shelf");
    GenericBinding active;
    GetGenericAnimationBindingCache().CreateGenericBinding(
        core::string("Lamp"), GameObject::GetClassTypeStatic(), kInstanceIDNone, core::string("m_IsActive"), false, active);
    AnimationStreamHandles& handles = animator.GetStreamHandles();
    handles.AddPropertySceneHandle(active, TransformOf(lamp));
    handles.AddTransformSceneHandle(TransformOf(lamp));
    // The handles were added after the Animator was set up, so it is bound again to take them in
    // before the first frame reads them.
    animator.Rebind(false);
    Frame();
    EXPECT_EQ(1.0f, handles.GetPropertySceneHandles()[0].m_Value);

    lamp.SetActive(false);
    TransformOf(lamp).SetParent(&TransformOf(shelf));
    // A precondition: were the access unchanged by the new parent, the equality after the next
    // frame would hold without any refresh.
    ASSERT_FALSE(TransformOf(lamp).GetTransformAccess() == handles.GetTransformSceneHandles()[0].m_Access) << "moved to another hierarchy";
    Frame();
    // The property is read from the object itself, so the value follows it to 0 although the lamp
    // is inactive and no longer below the Animator.
    EXPECT_EQ(0.0f, handles.GetPropertySceneHandles()[0].m_Value);
    EXPECT_EQ(TransformOf(lamp).GetTransformAccess(), handles.GetTransformSceneHandles()[0].m_Access);
}

// ---- Optimised hierarchy ------------------------------------------------------------------------------

namespace
{
namespace zs = zezazor::skeleton;
using zezazor::math::float3;
using zezazor::math::float4;

// A figure at (10, 0, 0) turned a quarter about y whose avatar skeleton is root -> "Arm" (2 up,
// turned 30 degrees about z) -> "Hand" (1 along x). Its Animator keeps no transform hierarchy,
// so of its children only "Arm" stands for a skeleton node under the root and is exposed; the
// grandchild "Arm/Hand" is a skeleton node but not exposed, "Cap" is no node. The controller
// moves "Arm" along x at one unit per second.
class OptimizedHierarchyTest : public AnimatorFrameUpdateTest
{
protected:
    void SetUp() override
    {
        AnimatorFrameUpdateTest::SetUp();
        std::vector<zezazor::math::xform> locals(3, zs::IdentityXForm());
        locals[1].t = float3(0.0f, 2.0f, 0.0f);
        // A quaternion holds the sine and cosine of half the angle: for 30 degrees about z that is
        // z = 0.259 and w = 0.966.
        locals[1].q = float4(0.0f, 0.0f, std::sin(kArmTurn / 2.0f), std::cos(kArmTurn / 2.0f));
        locals[2].t = float3(1.0f, 0.0f, 0.0f);
        m_Avatar = avatar_test::LoadChainAvatar("Figure", {0, AnimationNameHash("Arm"), AnimationNameHash("Arm/Hand")}, locals, true);
        m_Assets.push_back(m_Avatar);

        GameObject& figure = NewGameObject("Figure");
        figure.QueryTransform()->SetPositionAndRotation(Vector3f(10.0f, 0.0f, 0.0f), Quaternionf{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)});
        m_Arm = NewChild(figure, "Arm").QueryTransform();
        m_Hand = NewChild(*m_Arm->GetGameObject(), "Hand").QueryTransform();
        m_Cap = NewChild(figure, "Cap").QueryTransform();
        // The transforms are deliberately placed away from the skeleton's local poses, "Arm" at
        // (5, 5, 5) against (0, 2, 0) and "Hand" at 7 against 1. That shows whether a value was
        // written from the pose or left as the scene had it.
        m_Arm->SetLocalPosition(Vector3f(5.0f, 5.0f, 5.0f));
        m_Hand->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
        m_Cap->SetLocalPosition(Vector3f(3.0f, 3.0f, 3.0f));
        m_Animator = &AddAnimator(figure, NewControllerOf(animator_test::NewMovingClip("Arm")));
        m_Animator->SetAvatar(m_Avatar);
        m_Animator->SetHasTransformHierarchy(false);
        // Comes after the avatar and the hierarchy flag, because the set of exposed transforms is
        // worked out when binding. The count checked below makes sure that "Arm" alone was found.
        m_Animator->Rebind(true);
        ASSERT_TRUE(m_Animator->EnsureBound());
        ASSERT_EQ(1u, m_Animator->GetAvatarDataSet().m_SkeletonBindings->m_ExposedCount);
    }

    // 30 degrees in radians.
    static constexpr float kArmTurn = 0.5235988f;
    Avatar* m_Avatar = nullptr;
    Animator* m_Animator = nullptr;
    Transform* m_Arm = nullptr;
    Transform* m_Hand = nullptr;
    Transform* m_Cap = nullptr;
};
}

TEST_F(OptimizedHierarchyTest, OnlyTheExposedTransformIsWrittenWithItsNodesPoseRelativeToTheRoot)
{
    // Below any x the clip gives, so the first frame passes even at time 0; after that x has to
    // grow with every frame.
    float previousX = -1.0f;
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame();
        // The clip's x and the skeleton pose's other values, not the figure's world placement.
        const Vector3f arm = m_Arm->GetLocalPosition();
        EXPECT_GT(arm.x, previousX) << frame;
        // The clip's position curve covers all three components, so y is its 0 and neither the
        // skeleton's 2 nor the 5 the transform was given. Rotation and scale have no curve and
        // come from the skeleton's pose.
        EXPECT_NEAR(0.0f, arm.y, 1e-5f);
        EXPECT_NEAR(0.0f, arm.z, 1e-5f);
        previousX = arm.x;
        const Quaternionf turn = m_Arm->GetLocalRotation();
        EXPECT_NEAR(std::sin(kArmTurn / 2.0f), turn.z, 1e-5f);
        EXPECT_NEAR(std::cos(kArmTurn / 2.0f), turn.w, 1e-5f);
        EXPECT_NEAR(1.0f, m_Arm->GetLocalScale().x, 1e-5f);
        EXPECT_EQ(Vector3f(7.0f, 0.0f, 0.0f), m_Hand->GetLocalPosition()) << "not exposed";
        EXPECT_EQ(Vector3f(3.0f, 3.0f, 3.0f), m_Cap->GetLocalPosition()) << "no skeleton node";
    }
    EXPECT_GT(previousX, 0.0f);
    EXPECT_TRUE(m_Animator->GetAvatarDataSet().m_WrittenThisFrame);
}

TEST_F(OptimizedHierarchyTest, OnlyRealChangesAreMarkedEachKindOnTheTransformAndItsDescendants)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t moves = dispatch.RegisterSystem("OptimizedHierarchyMoves", TransformChangeDispatch::kTranslation);
    int32_t turns = dispatch.RegisterSystem("OptimizedHierarchyTurns", TransformChangeDispatch::kRotation);
    for (Transform* transform : {m_Arm, m_Hand, m_Cap})
        for (int32_t system : {moves, turns})
        {
            const TransformAccess access = transform->GetTransformAccess();
            // Interest is set for every transform and system, even where no change is expected, so
            // that a missing mark means no change and not that nobody was listening.
            dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), system, true);
        }
    // Reading a mark also clears it, so a second query in the same frame would answer false. The
    // clear lambda below uses this to drop all the marks.
    const auto changed = [&](Transform& transform, int32_t system) {
        const TransformAccess access = transform.GetTransformAccess();
        return dispatch.GetAndClearChanged(*access.hierarchy, int32_t(access.index), system);
    };
    const auto clear = [&] {
        for (Transform* transform : {m_Arm, m_Hand, m_Cap})
            for (int32_t system : {moves, turns})
                changed(*transform, system);
    };
    // The first frames move "Arm" from its scene placement to the pose, a real change of position
    // and rotation. Those marks are cleared so that the cases see just their own.
    Frame();
    Frame();
    clear();

    struct Case
    {
        float speed;
        bool moved;
    } cases[] = {{0.0f, false}, {1.0f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        m_Animator->SetSpeed(c.speed);
        Frame();
        // At speed 0 the same pose is written again, and equal values must leave no mark. The last
        // case returns to 0 after movement, so marks left over from the moving frame would show.
        EXPECT_EQ(c.moved, changed(*m_Arm, moves)) << c.speed;
        // The hand's own local position is not written; it is marked because its parent's movement
        // changes where it stands in the world.
        EXPECT_EQ(c.moved, changed(*m_Hand, moves)) << "a descendant, speed " << c.speed;
        EXPECT_FALSE(changed(*m_Arm, turns)) << "only the position changes, speed " << c.speed;
        EXPECT_FALSE(changed(*m_Hand, turns)) << c.speed;
        EXPECT_FALSE(changed(*m_Cap, moves)) << "outside the exposed subtree, speed " << c.speed;
        clear();
    }
    // The dispatch is shared beyond this test, so both systems are removed again once the cases
    // are done.
    dispatch.UnregisterSystem(turns);
    dispatch.UnregisterSystem(moves);
}

TEST_F(OptimizedHierarchyTest, SkinMatricesFollowTheWrittenPoseNotTheDefaultPose)
{
    for (int frame = 0; frame < 6; ++frame)
        Frame();
    ASSERT_GT(m_Arm->GetLocalPosition().x, 0.05f);
    // The raw pose of the bones "Arm" and "Hand": their world matrices in the animated pose. The
    // exposed arm stands where its transform was written; the hand, which has no transform,
    // hangs from the animated arm by its default local pose.
    static const uint16_t kBones[] = {1, 2};
    alignas(16) Matrix4x4f out[2];
    CalculateAnimatorSkinMatrices(CreateAnimatorSkinningRequest(
        *m_Animator, kBones, 2, 0, 2, nullptr, true, m_Animator->GetGameObject()->QueryTransform()->GetTransformAccess(), out));
    const Matrix4x4f arm = m_Arm->GetLocalToWorldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(arm[i], out[0][i], 1e-4f) << "arm element " << i;
    // Takes the skeleton's default offset of 1 along x from the animated arm. The scene object
    // "Hand" stands at 7 and must play no part, as it is not exposed.
    const Vector3f hand = m_Arm->TransformPoint(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(hand.x, out[1].GetPosition().x, 1e-4f);
    EXPECT_NEAR(hand.y, out[1].GetPosition().y, 1e-4f);
    EXPECT_NEAR(hand.z, out[1].GetPosition().z, 1e-4f);
    // The default pose would put the arm 2 above the figure.
    EXPECT_GT(std::fabs(out[0].GetPosition().y - 2.0f), 0.5f);
}

TEST_F(AnimatorFrameUpdateTest, EachFramePassesTheLinearVelocityBlendingSettingToTheEvaluation)
{
    Animator& animator = NewPanel("Panel");
    // Going back to true after false shows that the setting is copied in every frame in both
    // directions, and not just once when the Animator is bound.
    for (bool blending : {true, false, true})
    {
        animator.SetLinearVelocityBlending(blending);
        Frame();
        ASSERT_NE(nullptr, animator.GetAvatarDataSet().m_Input);
        EXPECT_EQ(blending, animator.GetAvatarDataSet().m_Input->m_LinearVelocityBlending);
    }
}
