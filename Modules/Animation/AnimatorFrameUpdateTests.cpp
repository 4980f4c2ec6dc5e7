// The Animator frame update: the director's player-loop steps evaluate and write Animators, which
// outputs take part, culling and the catch-up update of a renderer becoming visible, the job
// ranges and worker counts, the evaluation passes' blending and root motion, and who moves the root.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationPasses.h"
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace za = zezazor::animation;
using animator_test::kClosedState;
using animator_test::kOpen;
using animator_test::kOpenState;

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

// The frames run on a time manager of the tests' own.
StaticInitCleanupRegistration s_TimeManagerClass([](void*) { TimeManager::RegisterClass(*FindClassRegistration("TimeManager")); }, nullptr, 1);

void RunStep(const char* name)
{
    if (PlayerLoopStepFunction step = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)])
        step();
}

class AnimatorFrameUpdateTest : public animator_test::AnimatorSceneTest
{
protected:
    void SetUp() override
    {
        AnimatorSceneTest::SetUp();
        s_Now = 10.0;
        m_PreviousTime = GetManagerFromTable(kTimeManagerSlot);
        m_Time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Time->SetRealTimeSource(&Clock);
        m_Time->ResetTime(true);
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        AnimatorSceneTest::TearDown();
        SetIsWorldPlaying(false);
        SetManagerPtrInTable(kTimeManagerSlot, m_PreviousTime);
        DestroySingleObject(m_Time);
    }
    static double Clock() { return s_Now; }

    // One frame of the player loop's time and director steps, in the loop's order.
    void Frame(float seconds = kFrame)
    {
        s_Now += seconds;
        m_Time->Update();
        GetDirectorManager().ProcessCommands();
        for (const char* step : {"EarlyUpdate/DirectorSampleTime",
                                 "Update/DirectorUpdate",
                                 "PreLateUpdate/DirectorUpdateAnimationBegin",
                                 "PreLateUpdate/DirectorUpdateAnimationEnd",
                                 "PreLateUpdate/DirectorDeferredEvaluate",
                                 "PostLateUpdate/DirectorLateUpdate"})
            RunStep(step);
    }

    static float X(Animator& animator) { return animator.GetGameObject()->QueryTransform()->GetLocalPosition().x; }
    static void SetX(Animator& animator, float x) { animator.GetGameObject()->QueryTransform()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f)); }
    static AnimationOutputList OutputsOf(Animator& animator)
    {
        AnimationOutputList outputs(kMemTempAlloc);
        outputs.push_back(animator.GetOutput());
        return outputs;
    }
    static void PlayOpen(Animator& animator)
    {
        animator.Play(0, int32_t(kOpenState), 0.0f);
        ControllerOf(animator).UpdateStateMachines(0.0f);
    }

    // A graph of the test's own with a clip playable of the clip, its output targeting the Animator.
    AnimationPlayableOutput& NewClipOutput(Animator& animator, AnimationClip& clip, float weight)
    {
        PlayableGraph* graph = GetDirectorManager().CreateGraph("Extra");
        m_Graphs.push_back(graph->GetHandle());
        AnimationClipPlayable* playable = graph->CreatePlayable<AnimationClipPlayable>(0);
        playable->SetClip(&clip);
        AnimationPlayableOutput* output = AnimationPlayableOutput::Create(*graph, "Extra");
        output->m_OutputWeight = weight;
        output->SetSourcePlayable(playable);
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
    const za::StateMachineMemory& memory = *ControllerOf(animator).GetLayerStateMachineMemory(0);
    bool sawTransition = false;
    bool sawBetween = false;
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame();
        if (memory.m_InTransition)
        {
            sawTransition = true;
            EXPECT_NEAR(100.0f * memory.m_TransitionProgress, X(animator), 1e-3f) << frame;
            sawBetween |= X(animator) > 0.0f && X(animator) < 100.0f;
        }
    }
    EXPECT_TRUE(sawTransition);
    EXPECT_TRUE(sawBetween);
    EXPECT_EQ(100.0f, X(animator));
}

// ---- Which outputs and Animators take part ----------------------------------------------------------

TEST_F(AnimatorFrameUpdateTest, AnOutputWithoutASourceBindsItsTargetWithoutEvaluatingIt)
{
    Animator& animator = NewPanel("Panel");
    PlayableGraph* graph = GetDirectorManager().CreateGraph("Empty");
    m_Graphs.push_back(graph->GetHandle());
    AnimationPlayableOutput* empty = AnimationPlayableOutput::Create(*graph, "Empty");
    empty->SetTarget(&animator, &animator);
    animator.Release();
    SetX(animator, 7.0f);
    ASSERT_FALSE(animator.IsInitialized());
    AnimationOutputList outputs(kMemTempAlloc);
    outputs.push_back(empty);
    UpdateAnimators(outputs, true, true, false);
    EXPECT_TRUE(animator.IsInitialized());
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
        SetX(animator, 10.0f);
        UpdateAnimators(outputs, true, true, false);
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
        Frame();
        animator.SetBool(kOpen, true);
        for (int frame = 0; frame < 10; ++frame)
            Frame();
        EXPECT_EQ(c.moves, X(animator) > 0.0f) << c.mode;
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
        animator.Rebind(false);
        SetX(animator, 7.0f);
        Frame();
        EXPECT_EQ(0.0f, X(animator)) << c.culling;
        SetX(animator, 7.0f);
        Frame();
        Frame();
        EXPECT_EQ(c.keepsEvaluating ? 0.0f : 7.0f, X(animator)) << c.culling;
        DestroyComponent(animator);
    }
}

TEST_F(AnimatorFrameUpdateTest, ARendererBecomingVisibleUpdatesACulledAnimatorAtOnce)
{
    GameObject& panel = NewGameObject("Panel");
    GameObject& lid = NewChild(panel, "Lid");
    Renderer* line = static_cast<Renderer*>(AddComponent(lid, LineRenderer::GetClassTypeStatic()));
    Animator& animator = AddAnimator(panel);
    animator.SetCullingMode(Animator::kCullAll);
    animator.Rebind(false);
    ASSERT_FALSE(animator.IsVisible());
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
    JobRange ranges[16];
    for (int32_t workers : {1, 2, 8, 128})
        for (int32_t count : {1, 2, 3, 15, 16, 17, 100, 257, 1000, 5000})
        {
            const int32_t minimum = AnimatorJobsPerRange(count);
            EXPECT_EQ(int32_t(std::ceil(std::sqrt(double(count)))), minimum) << count;
            const int32_t rangeCount = SplitWorkIntoJobRangesForWorkers(ranges, count, minimum, workers);
            ASSERT_GE(rangeCount, 1);
            EXPECT_LE(rangeCount, 16) << count << " " << workers;
            int64_t covered = 0;
            for (int32_t r = 0; r < rangeCount; ++r)
            {
                EXPECT_EQ(covered, ranges[r].firstItem);
                if (r + 1 < rangeCount)
                {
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
    GameObject& shelf = NewGameObject("Shelf");
    for (int i = 0; i < kPanels; ++i)
        animators.push_back(&AddAnimator(i % 4 == 0 ? NewChild(shelf, "Panel") : NewGameObject("Panel")));
    auto run = [&] {
        for (Animator* animator : animators)
        {
            animator->SetBool(kOpen, false);
            animator->Play(0, int32_t(kClosedState), 0.0f);
        }
        Frame();
        std::vector<float> positions;
        for (int frame = 0; frame < 12; ++frame)
        {
            for (int i = 0; i < kPanels; ++i)
                if (i % 12 == frame)
                    animators[size_t(i)]->SetBool(kOpen, true);
            Frame();
            for (Animator* animator : animators)
                positions.push_back(X(*animator));
        }
        return positions;
    };
    const std::vector<float> inline_ = run();
    for (int32_t workers : {1, 2, 8})
    {
        CreateJobQueue("Job", "Worker", workers);
        EXPECT_EQ(inline_, run()) << workers;
        DestroyJobQueue();
    }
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

TEST_F(AnimatorFrameUpdateTest, AnInputWhosePlayableWasDestroyedAddsNothing)
{
    Animator& animator = NewPanel("Panel");
    AnimationPlayableOutput& extra = NewClipOutput(animator, *NewClip(50.0f), 1.0f);
    ASSERT_TRUE(animator.EnsureBound());
    PlayOpen(animator);
    const HPlayable clipHandle = extra.GetSourcePlayable()->GetHandle();
    const auto rootX = [&](bool destroyed) {
        AnimatorJob job;
        job.animator = &animator;
        job.transform = animator.GetGameObject()->QueryTransform()->GetTransformAccess();
        job.avatarDataSet = &animator.GetAvatarDataSetForUpdate();
        job.sceneBinding = &animator.GetSceneBinding();
        job.constant = &animator.GetEvaluationConstant();
        job.inputs.push_back(AnimatorJobInput{1.0f, animator.GetControllerPlayable()->GetHandle(), 0});
        job.inputs.push_back(AnimatorJobInput{1.0f, clipHandle, 0});
        if (destroyed)
            job.inputs[1].source.m_Version += 2;
        ProcessAnimatorRootMotionPass(animator, job);
        const za::ValueArray& values = *animator.GetAvatarDataSet().m_Output->m_Values;
        return values.m_PositionValues[uint32_t(animator.GetSceneBinding().m_Constant->m_RootPositionIndex)].x;
    };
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
        ControllerOf(animator).UpdateStateMachines(0.5f);
        AnimatorJob job;
        job.animator = &animator;
        job.avatarDataSet = &animator.GetAvatarDataSetForUpdate();
        job.sceneBinding = &animator.GetSceneBinding();
        job.constant = &animator.GetEvaluationConstant();
        job.inputs.push_back(AnimatorJobInput{1.0f, animator.GetControllerPlayable()->GetHandle(), 0});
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
        const float before = X(animator);
        Frame();
        EXPECT_NEAR(kFrame, animator.GetRootMotion().deltaPosition.x, 1e-4f) << frame;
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
        EXPECT_EQ(1, s_Received) << handles;
        EXPECT_NEAR(handles ? 0.0f : 0.5f, X(animator), 1e-5f) << handles;
        DestroyComponent(animator);
    }
}
