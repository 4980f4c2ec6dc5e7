// The animator controller playable over a controller built from a description: triggers and the
// other parameters, curve-driven parameters, play requests and their warnings, layer weights,
// the subtree it builds and its thread safety.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/zezazor/ValueArray.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableFrameData.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace za = zezazor::animation;

namespace
{
// Ids are plain distinct numbers in place of name hashes. The tests use 999 as an unknown
// parameter and 777 as an unknown state, so neither may be given a meaning here.
constexpr uint32_t kTrigger = 1;
constexpr uint32_t kUnusedTrigger = 2;
constexpr uint32_t kBool = 3;
constexpr uint32_t kCurveFloat = 4;
constexpr uint32_t kInteger = 5;
// The three identifiers of the idle state differ, so that a request by one of them cannot match by
// way of another.
constexpr uint32_t kIdleName = 10, kIdlePath = 11, kIdle = 12;
constexpr uint32_t kWalk = 22;
// The binding of the parameter curve carries this class id with path 0, which is how the curve is
// addressed to the Animator itself.
constexpr int32_t kAnimatorClassID = 95;
// Differs from the parameter's default (1) and from the values the tests set (2 and 7), so reading
// 5 back can only mean that the curve wrote it.
constexpr float kCurveValue = 5.0f;

// A clip whose one constant curve drives the float parameter on the Animator at the root.
AnimationClip* ParameterCurveClip()
{
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    // The muscle constant, its curves and the single value all come from the clip's own allocator,
    // as the clip takes the constant over in SetMuscleClip.
    zezazor::memory::ChainedAllocator& allocator = clip->GetAllocator();
    za::ClipMuscleConstant* muscle = NewBlobRecord<za::ClipMuscleConstant>(allocator, 16);
    za::Clip* curves = NewBlobRecord<za::Clip>(allocator, 8);
    float* value = static_cast<float*>(allocator.Allocate(sizeof(float), 4));
    *value = kCurveValue;
    // The count has to agree with the data set next: one constant curve reads exactly one float.
    curves->m_ConstantClip.data.m_Count = 1;
    curves->m_ConstantClip.data.m_Data.Set(value);
    muscle->m_Clip.Set(curves);
    clip->SetMuscleClip(muscle, 1);
    // The clip has one curve and one binding, so this binding belongs to that curve. Its attribute
    // is the parameter's id, the same number the controller description uses, and this match is
    // what ties curve and parameter together.
    GenericBinding binding;
    binding.path = 0;
    binding.attribute = kCurveFloat;
    binding.typeID = kAnimatorClassID;
    clip->m_ClipBindingConstant.genericBindings.push_back(binding);
    return clip;
}

// Two states, idle (the default) and walk; idle goes to walk on the trigger at once. Layer 0
// (default weight 0.3) owns the state machine, layer 1 (weight 0.5) plays its second motion set.
za::ControllerDescription TwoStateController()
{
    za::ControllerDescription description;
    // Each entry is an id, a type and a default value. The float alone starts away from zero.
    description.parameters = {{kTrigger, za::kTriggerType, 0.0f},
                              {kUnusedTrigger, za::kTriggerType, 0.0f},
                              {kBool, za::kBoolType, 0.0f},
                              {kCurveFloat, za::kFloatType, 1.0f},
                              {kInteger, za::kIntType, 0.0f}};
    za::StateMachineDescription machine;
    // With two motion sets each state lists two clip indices, one per set. Both are 0, the only
    // entry of the clip list that NewController fills.
    machine.motionSetCount = 2;
    machine.states.resize(2);
    machine.states[0].nameID = kIdleName;
    machine.states[0].pathID = kIdlePath;
    machine.states[0].fullPathID = kIdle;
    machine.states[0].clips = {0, 0};
    machine.states[0].loop = true;
    machine.states[1].nameID = 20;
    machine.states[1].pathID = 21;
    machine.states[1].fullPathID = kWalk;
    machine.states[1].clips = {0, 0};
    za::TransitionDescription toWalk;
    toWalk.destination = 1;
    toWalk.conditions = {{za::kConditionIf, kTrigger, 0.0f}};
    machine.states[0].transitions = {toWalk};
    description.stateMachines = {machine};
    // Each entry is a state machine index, a motion set and a default weight. Both layers name
    // state machine 0, which is what makes layer 1 a synchronized layer that refuses play
    // requests.
    description.layers = {{0, 0, 0.3f}, {0, 1, 0.5f}};
    return description;
}

// Gives each test its own graph with one playable already bound to the two-state controller. The
// evaluation data is built only when a test asks for it, and the destructor frees it only in that
// case.
class AnimatorControllerPlayableTest : public testing::Test
{
public:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }

    AnimatorControllerPlayableTest()
    {
        // The clip has to exist before NewController runs, because that method puts m_Clip in the
        // controller's clip list.
        m_Clip = ParameterCurveClip();
        m_Controller = NewController(TwoStateController());
        m_Graph = GetDirectorManager().CreateGraph(nullptr);
        m_Playable = m_Graph->CreatePlayable<AnimatorControllerPlayable>(0);
        // Binding the controller builds the whole subtree, so tests can look at the mixers without
        // running a frame first.
        m_Playable->SetAnimatorController(m_Controller);
    }
    ~AnimatorControllerPlayableTest() override
    {
        // The graph goes first and its commands are processed at once, because its playables still
        // refer to the controller and the clip destroyed further down.
        GetDirectorManager().DestroyGraph(m_Graph->GetHandle());
        GetDirectorManager().ProcessCommands();
        // The default values double as the sign that Evaluation() has run; without it neither they
        // nor the result were allocated.
        if (m_Evaluation.m_DefaultValues != nullptr)
        {
            za::DestroyAnimationNodeOutput(m_Result, m_Heap);
            // The constant sees the defaults as const, but the fixture created them on m_Heap and
            // has to free them there.
            DestroyBlob(const_cast<za::ValueArray*>(m_Evaluation.m_DefaultValues), m_Heap);
        }
        DestroySingleObject(m_Controller);
        for (AnimationClip* clip : m_Extra)
            DestroySingleObject(clip);
        DestroySingleObject(m_Clip);
    }

    // Passing false for withConstant leaves the description unread and yields a controller that
    // has a clip list but no constant, the broken case.
    AnimatorController* NewController(const za::ControllerDescription& description, bool withConstant = true)
    {
        AnimatorController* controller = serialize_test::Create<AnimatorController>();
        if (withConstant)
            controller->SetController(za::BuildControllerConstant(description, controller->GetAllocator()), 0);
        // This is clip index 0, the index the states of the description use.
        controller->GetClipList().push_back(PPtr<AnimationClip>(m_Clip));
        // Waking comes last, when the constant and the clip list are both in place.
        controller->AwakeFromLoad(kAwakeFromLoadDefault);
        return controller;
    }

    // The evaluation constant the Animator builds over the controller's bindings.
    AnimationEvaluationConstant& Evaluation()
    {
        // Built once per test: a second build would append the clip records again and lose the
        // pointers to the first defaults and result.
        if (m_Evaluation.m_DefaultValues != nullptr)
            return m_Evaluation;
        const za::AnimationSet& set = *m_Controller->GetAnimationSetBindings()->animationSet;
        m_Evaluation.m_ValueConstant = set.m_DynamicFullValuesConstant;
        za::ValueArray* defaults = za::CreateValueArray(*set.m_DynamicFullValuesConstant, m_Heap);
        m_Evaluation.m_DefaultValues = defaults;
        for (uint32_t i = 0; i < set.m_ClipCount; ++i)
            m_Records.push_back(za::ClipBindingRecord{
                set.m_ClipConstant[i].m_Clip, set.m_ClipConstant[i].m_TotalUsedOptimizedCurveCount, set.m_ClipConstant[i].m_Bindings});
        const AnimationSetBindings& bindings = *m_Controller->GetAnimationSetBindings();
        m_Evaluation.m_FloatBindings = bindings.genericBindings;
        m_Evaluation.m_FloatBindingCount = size_t(bindings.genericBindingsCount);
        // The pointer is taken after the loop has added the last record, since a growing vector
        // may move its storage and leave an earlier pointer dangling.
        m_Evaluation.m_ClipBindings = m_Records.data();
        m_Evaluation.m_ClipBindingCount = uint32_t(m_Records.size());
        // The result is shaped by the same value constant as the defaults, so an index means the
        // same value in both.
        m_Result = za::CreateAnimationNodeOutput(*set.m_DynamicFullValuesConstant, false, true, m_Heap);
        return m_Evaluation;
    }
    void EvaluateMotion()
    {
        // The order matters: the constant must exist before the bindings are allocated from it,
        // and the bindings before the motion pass uses them.
        AnimationEvaluationConstant& constant = Evaluation();
        m_Playable->AllocateBindingsTree(constant);
        AnimationEvaluationInput input;
        input.m_MotionRequested = true;
        // The masks live for this one pass and are freed below, while the result stays with the
        // fixture for the next pass.
        CreateEvaluationInputMasks(input, constant, m_Heap);
        AnimationEvaluationOutput output{m_Result};
        m_Playable->EvaluateMotionPass(constant, input, output);
        DestroyEvaluationInputMasks(input, m_Heap);
    }
    // In these tests an update of 0.1 reads back as 0.1 and a normalized start of 0.5 as 0.5, so
    // the two scales coincide for this clip.
    float CurrentTime(int32_t layer = 0) const { return m_Playable->GetLayerStateMachineMemory(layer)->m_CurrentTime; }
    // Returns the full path id, so results compare with kIdle and kWalk and not with the name or
    // path ids. A failed query marks the test as failed but does not stop it.
    uint32_t CurrentState(int32_t layer = 0) const
    {
        AnimatorStateInfo info;
        EXPECT_TRUE(m_Playable->GetAnimatorStateInfo(layer, kStateInfoCurrent, info));
        return info.m_FullPathID;
    }
    // Reads triggers as well as bools, which is how the tests see whether a trigger is still set.
    bool Bool(uint32_t id) const
    {
        bool value = false;
        EXPECT_EQ(kParameterSuccess, m_Playable->GetBool(id, value));
        return value;
    }

    // Declared before the members that point into its memory, so it is destroyed after them.
    zezazor::memory::HeapAllocator m_Heap{kMemAnimation};
    AnimationClip* m_Clip = nullptr;
    std::vector<AnimationClip*> m_Extra;
    AnimatorController* m_Controller = nullptr;
    PlayableGraph* m_Graph = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
    AnimationEvaluationConstant m_Evaluation;
    // m_Evaluation keeps a raw pointer into this vector, so nothing may be added once Evaluation()
    // has returned.
    std::vector<za::ClipBindingRecord> m_Records;
    // Allocated together with the default values, so the destructor frees both under one check.
    za::AnimationNodeOutput* m_Result = nullptr;
};

TEST_F(AnimatorControllerPlayableTest, TheSubtreeHoldsALayerMixerStateMachineMixersBlendTreesClipsAndPoses)
{
    ASSERT_TRUE(m_Playable->IsValid());
    AnimationLayerMixerPlayable* layers = m_Playable->GetLayerMixer();
    ASSERT_NE(nullptr, layers);
    EXPECT_EQ(layers, m_Playable->GetAnimationInput(0));
    EXPECT_EQ(2, layers->GetInputCount());
    // Layer i plays motion set i here, so one index serves for the layer input and for the set's
    // mixer.
    for (uint32_t set = 0; set < 2; ++set)
    {
        AnimationStateMachineMixerPlayable* mixer = m_Playable->GetStateMachineMixer(0, set);
        ASSERT_NE(nullptr, mixer);
        EXPECT_EQ(mixer, layers->GetAnimationInput(int32_t(set)));
        // The pose takes the last of the three inputs, which is why its slot is 2.
        EXPECT_EQ(3, mixer->GetInputCount());
        EXPECT_EQ(2, mixer->m_PoseSlot);
        AnimationBlendTreePlayable* current = mixer->GetStateTree(true);
        ASSERT_NE(nullptr, current);
        // One leaf per state: one clip input, then the pose; the idle state's clip is bound.
        EXPECT_EQ(2, current->GetInputCount());
        EXPECT_EQ(m_Clip, current->GetClipInput(0)->GetClip());
        // Building the subtree must not leave a change of inputs pending, neither here nor on the
        // controller playable.
        EXPECT_FALSE(mixer->m_InputsChanged);
    }
    EXPECT_FALSE(m_Playable->m_InputsChanged);
    // The bindings stay dirty because nothing has called AllocateBindingsTree yet.
    EXPECT_TRUE(m_Playable->m_BindingsDirty);
}

TEST_F(AnimatorControllerPlayableTest, ATriggerAFiringTransitionUsedIsResetAndAnUnusedOneStaysSet)
{
    EXPECT_EQ(kParameterSuccess, m_Playable->SetTrigger(kTrigger));
    EXPECT_EQ(kParameterSuccess, m_Playable->SetTrigger(kUnusedTrigger));
    // One update both starts and finishes the transition: the current state is already walk and
    // the trigger is already spent.
    m_Playable->UpdateStateMachines(0.1f);
    EXPECT_EQ(kWalk, CurrentState());
    EXPECT_FALSE(Bool(kTrigger));
    EXPECT_TRUE(Bool(kUnusedTrigger));
    // Walk has no transitions, so a further update shows that a trigger is not cleared merely by
    // time passing.
    m_Playable->UpdateStateMachines(0.1f);
    EXPECT_TRUE(Bool(kUnusedTrigger));
}

TEST_F(AnimatorControllerPlayableTest, ParameterOperationsAnswerByTheParametersType)
{
    // The starting values are all non-zero, so that the zeros checked below prove that a failing
    // getter still writes its output.
    float f = -1.0f;
    int32_t i = -1;
    bool b = true;
    // The calls run while the array is initialized, in the order listed, and the later checks rely
    // on that: SetTrigger sets the bool and ResetTrigger clears it again.
    struct Case
    {
        const char* name;
        ParameterResult result;
        ParameterResult expected;
    } cases[] = {
        {"SetBool on a trigger", m_Playable->SetBool(kTrigger, true), kParameterSuccess},
        {"SetTrigger on a bool", m_Playable->SetTrigger(kBool), kParameterSuccess},
        {"ResetTrigger on a bool", m_Playable->ResetTrigger(kBool), kParameterSuccess},
        {"SetInteger on an integer", m_Playable->SetInteger(kInteger, 3), kParameterSuccess},
        {"SetFloat on a bool", m_Playable->SetFloat(kBool, 1.0f), kParameterTypeMismatch},
        {"GetInteger on a float", m_Playable->GetInteger(kCurveFloat, i), kParameterTypeMismatch},
        {"GetFloat of an unknown id", m_Playable->GetFloat(999, f), kParameterNotFound},
        {"GetBool of an unknown id", m_Playable->GetBool(999, b), kParameterNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.name;
    EXPECT_EQ(0.0f, f);
    EXPECT_EQ(0, i);
    EXPECT_FALSE(b);
    // The trigger is still set from SetBool, since no update ran that could have used it.
    EXPECT_TRUE(Bool(kTrigger));
    EXPECT_FALSE(Bool(kBool));
    EXPECT_EQ(kParameterSuccess, m_Playable->GetInteger(kInteger, i));
    EXPECT_EQ(3, i);
}

TEST_F(AnimatorControllerPlayableTest, ACurveDrivenParameterRefusesSettingAndTakesItsCurvesValue)
{
    // Setting works at first because the curve is not linked to the parameter until the bindings
    // are allocated.
    EXPECT_EQ(kParameterSuccess, m_Playable->SetFloat(kCurveFloat, 2.0f));
    m_Playable->AllocateBindingsTree(Evaluation());
    EXPECT_EQ(kParameterControlledByCurve, m_Playable->SetFloat(kCurveFloat, 7.0f));
    float value = 0.0f;
    EXPECT_EQ(kParameterSuccess, m_Playable->GetFloat(kCurveFloat, value));
    // The refused call left the old value alone: 2, not the 7 just asked for, and not yet the
    // curve's 5.
    EXPECT_EQ(2.0f, value);
    // The other parameters are still set freely.
    EXPECT_EQ(kParameterSuccess, m_Playable->SetBool(kBool, true));

    // Only the motion pass writes the curve's value into the parameter; allocating the bindings
    // did not.
    EvaluateMotion();
    EXPECT_EQ(kParameterSuccess, m_Playable->GetFloat(kCurveFloat, value));
    EXPECT_FLOAT_EQ(kCurveValue, value);
}

TEST_F(AnimatorControllerPlayableTest, PlayOfTheCurrentStateRestartsItOnlyWithATime)
{
    m_Playable->UpdateStateMachines(0.25f);
    const float before = CurrentTime();
    EXPECT_GT(before, 0.0f);
    // Without a time the request for the current state changes nothing, so a second step of 0.25
    // simply doubles the elapsed time.
    m_Playable->GotoStateNormalized(0, kIdle, kNoStateTime, 0.0f, 0.0f);
    m_Playable->UpdateStateMachines(0.25f);
    EXPECT_FALSE(m_Playable->IsInTransition(0));
    EXPECT_NEAR(2.0f * before, CurrentTime(), 1e-6f);
    // Any of its three identifiers names the current state.
    m_Playable->GotoStateNormalized(0, kIdleName, kNoStateTime, 0.0f, 0.0f);
    // Checked before any update, because an update would use up a pending start and hide it.
    EXPECT_FALSE(m_Playable->GetLayerStateMachineMemory(0)->m_PendingStart);

    m_Playable->GotoStateNormalized(0, kIdle, 0.0f, 0.0f, 0.0f);
    m_Playable->UpdateStateMachines(0.25f);
    EXPECT_EQ(kIdle, CurrentState());
    // This update has the same step as the first one, yet the time must stay below before: the
    // update that starts a state does not add its full step to the requested time.
    EXPECT_LT(CurrentTime(), before);
}

TEST_F(AnimatorControllerPlayableTest, TwoPlayRequestsOnALayerInOneFrameOnlyTheSecondCounts)
{
    m_Playable->GotoStateNormalized(0, kWalk, 0.0f, 0.0f, 0.0f);
    m_Playable->GotoStateNormalized(0, kIdle, 0.5f, 0.0f, 0.0f);
    // A zero step leaves the requested time as it is, so 0.5 shows that the second request was
    // used, and idle shows that the first was not.
    m_Playable->UpdateStateMachines(0.0f);
    EXPECT_EQ(kIdle, CurrentState());
    EXPECT_NEAR(0.5f, CurrentTime(), 1e-6f);
}

TEST_F(AnimatorControllerPlayableTest, PlayRequestsThatCannotBeMetLogTheirWarningsAndAreDropped)
{
    // In the first case two warnings follow from one call: no layer holds state 777, so the index
    // stays -1 and is then reported as invalid.
    struct Case
    {
        const char* name;
        int32_t layer;
        uint32_t state;
        std::vector<std::string> warnings; // in order
    } cases[] = {
        {"layer -1 and a state no layer holds", -1, 777, {"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'"}},
        {"a synchronized layer", 1, kWalk, {"Calling Animator.GotoState on Synchronize layer"}},
        {"a layer past the count", 5, kWalk, {"Invalid Layer Index '5'"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps one case's warnings from satisfying the next.
        TestConsoleCapture console;
        m_Playable->GotoStateNormalized(c.layer, c.state, 0.0f, 0.0f, 0.0f);
        const std::string& text = console.GetText();
        size_t at = 0;
        for (const std::string& warning : c.warnings)
        {
            // The search resumes from the previous match, so the warnings have to appear in the
            // listed order. A missing one ends the test, as there is no position to go on from.
            at = text.find(warning, at);
            ASSERT_NE(std::string::npos, at) << warning << " in " << text;
        }
        // A refused request must not end up on layer 0 instead.
        EXPECT_FALSE(m_Playable->GetLayerStateMachineMemory(0)->m_PendingStart);
    }
    // Layer -1 finds the layer that holds the state.
    m_Playable->GotoStateNormalized(-1, kWalk, 0.0f, 0.0f, 0.0f);
    m_Playable->UpdateStateMachines(0.0f);
    EXPECT_EQ(kWalk, CurrentState());
}

TEST_F(AnimatorControllerPlayableTest, LayerZeroAlwaysPlaysAtFullWeight)
{
    AnimationLayerMixerPlayable& layers = *m_Playable->GetLayerMixer();
    m_Playable->UpdateStateMachines(0.1f);
    EXPECT_FLOAT_EQ(1.0f, layers.GetInputWeight(0));
    EXPECT_FLOAT_EQ(1.0f, layers.GetLayerWeight(0));
    // The forced full weight applies only to the mixer; the controller's memory keeps the 0.3 of
    // the description.
    EXPECT_FLOAT_EQ(0.3f, m_Playable->GetControllerMemory()->m_LayerWeights[0]);
    // Layer 1 plays at its own weight times its motion set's share (1: the idle state has a motion).
    EXPECT_FLOAT_EQ(0.5f, layers.GetInputWeight(1));
    EXPECT_FLOAT_EQ(0.5f, layers.GetLayerWeight(1));
}

TEST_F(AnimatorControllerPlayableTest, AControllerWithoutAConstantWarnsAndAnswersNotValid)
{
    // Capturing starts before the controller exists, so the warning is caught whether loading or
    // binding raises it.
    TestConsoleCapture console;
    AnimatorController* broken = NewController(TwoStateController(), false);
    broken->SetName("Broken");
    AnimatorControllerPlayable& playable = *m_Graph->CreatePlayable<AnimatorControllerPlayable>(0);
    playable.SetAnimatorController(broken);
    EXPECT_NE(std::string::npos, console.GetText().find("The Animator Controller (Broken) you have used is not valid. Animations will not play"));
    EXPECT_FALSE(playable.IsValid());
    float f = 1.0f;
    bool b = true;
    EXPECT_EQ(kParameterNotValid, playable.SetFloat(kCurveFloat, 1.0f));
    EXPECT_EQ(kParameterNotValid, playable.GetFloat(kCurveFloat, f));
    EXPECT_EQ(kParameterNotValid, playable.SetTrigger(kTrigger));
    EXPECT_EQ(kParameterNotValid, playable.GetBool(kBool, b));
    EXPECT_EQ(0.0f, f);
    EXPECT_FALSE(b);
    EXPECT_EQ(0, playable.GetLayerCount());
    AnimatorStateInfo info;
    EXPECT_FALSE(playable.GetAnimatorStateInfo(0, kStateInfoCurrent, info));
    // The playable lives on in the graph until the fixture is destroyed, so it has to let go of
    // the controller before that is deleted.
    playable.SetAnimatorController(nullptr);
    DestroySingleObject(broken);
}

TEST_F(AnimatorControllerPlayableTest, ThreadSafetyFollowsTheBoundController)
{
    EXPECT_TRUE(m_Controller->GetMultiThreadedStateMachine());
    EXPECT_TRUE(m_Playable->HasFlag(kPlayableThreadSafe));
    // Unbinding clears more than the flag: the playable becomes invalid and gives up its layer
    // mixer.
    m_Playable->SetAnimatorController(nullptr);
    EXPECT_FALSE(m_Playable->HasFlag(kPlayableThreadSafe));
    EXPECT_FALSE(m_Playable->IsValid());
    EXPECT_EQ(nullptr, m_Playable->GetLayerMixer());
}
}

namespace
{
TEST_F(AnimatorControllerPlayableTest, ThePrepareStepAdvancesTheUpdatePhaseAndFlagsTheAnimationRoot)
{
    // The controller under a mixer: the mixer is the animation root the flags go to.
    AnimationMixerPlayable& root = *m_Graph->CreatePlayable<AnimationMixerPlayable>(0);
    // The mixer needs an input slot before anything can be connected to slot 0.
    root.SetInputCount(1);
    ASSERT_TRUE(AnimationPlayable::Connect(m_Playable, &root, -1, 0));
    PlayableFrameData frame;
    // A frame without elapsed time leaves the update phase at 0 but still reports the unallocated
    // bindings to the root.
    frame.m_DeltaTime = 0.0;
    m_Playable->PrepareControllerFrame(frame, m_Playable, false);
    EXPECT_EQ(0, m_Playable->GetControllerMemory()->m_UpdatePhase);
    EXPECT_TRUE(root.m_RootBindingsDirty) << "the controller's bindings are not allocated yet";

    frame.m_DeltaTime = 0.1;
    m_Playable->PrepareControllerFrame(frame, m_Playable, false);
    EXPECT_EQ(2, m_Playable->GetControllerMemory()->m_UpdatePhase);
    EXPECT_NEAR(0.1f, CurrentTime(), 1e-6f);

    // A memory played back from a recording is left alone unless forced.
    m_Playable->GetControllerMemory()->m_Restored = true;
    // The step of 0.1 is ignored here, so the time stays at 0.1; the forced call after it adds the
    // step and gives 0.2.
    m_Playable->PrepareControllerFrame(frame, m_Playable, false);
    EXPECT_NEAR(0.1f, CurrentTime(), 1e-6f);
    m_Playable->PrepareControllerFrame(frame, m_Playable, true);
    EXPECT_NEAR(0.2f, CurrentTime(), 1e-6f);
}

TEST_F(AnimatorControllerPlayableTest, ACompactedMemoryIsRestoredInPlaceAndMarkedRestored)
{
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    // Compacting first gives the memory the block whose address is compared after the restore.
    m_Playable->CompactMemory(heap);
    m_Playable->UpdateStateMachines(0.25f);
    size_t size = 0;
    // The copy holds idle at 0.25. The steps below move the live memory on to walk, so that the
    // restore has something to undo.
    za::ControllerMemory* saved = CopyBlob(*m_Playable->GetControllerMemory(), heap, size);
    ASSERT_NE(nullptr, saved);
    const za::ControllerMemory* block = m_Playable->GetControllerMemory();

    m_Playable->SetTrigger(kTrigger);
    m_Playable->UpdateStateMachines(0.25f);
    EXPECT_EQ(kWalk, CurrentState());
    m_Playable->RestoreMemory(*saved, heap);
    EXPECT_EQ(block, m_Playable->GetControllerMemory()) << "the saved memory fits the compact block";
    EXPECT_TRUE(m_Playable->GetControllerMemory()->m_Restored);
    EXPECT_EQ(kIdle, CurrentState());
    EXPECT_NEAR(0.25f, CurrentTime(), 1e-6f);
    // The restore wrote into the existing block, so the saved copy still belongs to the test.
    DestroyBlob(saved, heap);
}
}
