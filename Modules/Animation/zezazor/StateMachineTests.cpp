// Blend tree weights, the state machine's transition tests and updates, and the controller
// memory's per-update contract, on constants laid out by hand or by the constant builder.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/zezazor/BlendTree.h"
#include "Modules/Animation/zezazor/BlendTreeTestSupport.h"
#include "Modules/Animation/zezazor/ControllerMemory.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace zezazor;
using namespace zezazor::animation;
using memory::ChainedAllocator;
using test::BlendTreeFixture;
using test::SetArray;

namespace
{

// A size mismatch ends this helper before the loop can index past the shorter vector, but the
// calling test goes on. The tolerance of 1e-3 lets expectations be written with three digits, such
// as 0.571 for 0.8 / 1.4 = 0.5714.
void ExpectWeights(const std::vector<float>& expected, const std::vector<float>& actual, const char* what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-3f) << what << " child " << i;
}

// The two ids are consecutive because the table test below derives its ids as kX + i, so its
// second parameter is kY.
constexpr uint32_t kX = 0x10;
constexpr uint32_t kY = 0x11;
}

TEST(BlendTree, OneDimensionalAndDirectWeightsFollowTheirParameters)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        std::vector<float> thresholds; // 1D only
        std::vector<float> parameters;
        std::vector<float> expected;
        bool normalized;
    };
    // The total that decides on normalizing counts negative values: 0.8 + 0.6 = 1.4 is above 1 and
    // gives 0.8 / 1.4 = 0.571, but 1.5 - 0.6 = 0.9 is not, so 1.5 stays as it is while -0.6
    // becomes 0. The doubled threshold row expects full weight on both children at 1, so 1D
    // weights need not add up to 1.
    const Case cases[] = {
        {"1D on a doubled threshold", kBlendSimple1D, {0, 1, 1, 2}, {1.0f}, {0, 1, 1, 0}, false},
        {"1D between two", kBlendSimple1D, {0, 1}, {0.25f}, {0.75f, 0.25f}, false},
        {"1D below the first", kBlendSimple1D, {0, 1}, {-3.0f}, {1, 0}, false},
        {"1D above the last", kBlendSimple1D, {0, 1, 2}, {5.0f}, {0, 0, 1}, false},
        {"direct, normalized", kBlendDirect, {}, {0.8f, 0.6f}, {0.571f, 0.429f}, true},
        {"direct, total not above 1", kBlendDirect, {}, {1.5f, -0.6f}, {1.5f, 0}, true},
        {"direct, not normalized", kBlendDirect, {}, {0.8f, 0.6f}, {0.8f, 0.6f}, false},
    };
    for (const Case& c : cases)
    {
        // The child count comes from the expected weights and not from the parameters, since a 1D
        // node has one parameter for all its children while a direct node has one per child.
        const uint32_t n = static_cast<uint32_t>(c.expected.size());
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < c.parameters.size(); ++i)
            ids.push_back(kX + i);
        BlendTreeFixture fixture(n, c.type, ids);
        fixture.root->m_BlendEventID = kX;
        if (c.type == kBlendSimple1D)
            fixture.SetThresholds(c.thresholds);
        else
        {
            BlendDirectDataConstant* direct = NewBlobRecord<BlendDirectDataConstant>(fixture.allocator);
            SetArray(direct->m_ChildBlendEventIDArray, ids, fixture.allocator);
            direct->m_NormalizedBlendValues = c.normalized;
            fixture.root->m_BlendDirectData.Set(direct);
        }
        ExpectWeights(c.expected, fixture.Weights(c.parameters), c.what);
    }
}

// A direct node under a direct node: a negative parameter gives the inner node weight 0 before
// its own weights apply, so its children stay at 0 even where their own parameter is negative.
TEST(BlendTree, ANestedDirectNodeWithANegativeParameterGivesItsChildrenNothing)
{
    constexpr uint32_t kZ = 0x12;
    constexpr uint32_t kW = 0x13;
    // Nodes: the root (direct over node 1 and node 4), node 1 (direct over nodes 2 and 3), leaves
    // 2, 3 and 4 playing clips 0, 1 and 2.
    BlendTreeFixture fixture(4, kBlendDirect, {kX, kY, kZ, kW});
    // Child indices are node numbers with the root as node 0, so leaves[i] of the fixture is node
    // i + 1 and leaves[0] below is node 1.
    SetArray(fixture.root->m_ChildIndices, {1, 4}, fixture.allocator);
    BlendDirectDataConstant* outer = NewBlobRecord<BlendDirectDataConstant>(fixture.allocator);
    SetArray(outer->m_ChildBlendEventIDArray, {kX, kY}, fixture.allocator);
    fixture.root->m_BlendDirectData.Set(outer);
    BlendTreeNodeConstant& inner = *fixture.leaves[0];
    // Node 1 was made as a leaf; it has to give up its clip to become an inner node with children
    // of its own.
    inner.m_ClipID = kNoIndex;
    inner.m_BlendType = kBlendDirect;
    SetArray(inner.m_ChildIndices, {2, 3}, fixture.allocator);
    BlendDirectDataConstant* innerData = NewBlobRecord<BlendDirectDataConstant>(fixture.allocator);
    SetArray(innerData->m_ChildBlendEventIDArray, {kZ, kW}, fixture.allocator);
    inner.m_BlendDirectData.Set(innerData);
    // The clips are renumbered so that the three remaining leaves line up with positions 0 to 2 of
    // the expected weights.
    for (uint32_t i = 1; i < 4; ++i)
        fixture.leaves[i]->m_ClipID = i - 1;
    // The inner node's -0.5 has to become 0 before it is multiplied down: the raw product -0.5 ×
    // -0.6 = 0.3 would give node 2 a positive weight.
    ExpectWeights({0.0f, 0.0f, 0.7f}, fixture.Weights({-0.5f, 0.7f, -0.6f, 0.4f}), "inner node at -0.5");
    // Weights multiply along the path: 0.5 × 0.6 = 0.3 and 0.5 × 0.4 = 0.2. The outer weights 0.5
    // and 0.7 add up to 1.2 and are not scaled down.
    ExpectWeights({0.3f, 0.2f, 0.7f}, fixture.Weights({0.5f, 0.7f, 0.6f, 0.4f}), "inner node at 0.5");
}

TEST(BlendTree, SimpleDirectionalGivesTheCentreWhatTheTwoNeighboursLeave)
{
    // Child 0 is the centre. At (0.25, 0.25) the neighbours (1, 0) and (0, 1) get 0.25 each and
    // the centre keeps 1 - 0.5 = 0.5. At (2, 2) the pair alone would exceed 1, so it is scaled to
    // 0.5 each and the centre gets nothing. The child at (-1, 0) lies on the other side and stays
    // at 0 throughout.
    const Vector2f positions[] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}};
    float weights[4];
    GetWeightsSimpleDirectional(positions, 4, Vector2f(0.25f, 0.25f), weights);
    ExpectWeights({0.5f, 0.25f, 0.25f, 0.0f}, std::vector<float>(weights, weights + 4), "inside");
    GetWeightsSimpleDirectional(positions, 4, Vector2f(2.0f, 2.0f), weights);
    ExpectWeights({0.0f, 0.5f, 0.5f, 0.0f}, std::vector<float>(weights, weights + 4), "outside: the pair is normalized");
    GetWeightsSimpleDirectional(positions, 4, Vector2f(0.0f, 0.0f), weights);
    ExpectWeights({1.0f, 0.0f, 0.0f, 0.0f}, std::vector<float>(weights, weights + 4), "at the centre");
}

TEST(BlendTree, DurationsAndLeafSpeedsComeFromTheWeightedLeaves)
{
    BlendTreeFixture fixture(2, kBlendDirect, {kX, kY});
    BlendDirectDataConstant* direct = NewBlobRecord<BlendDirectDataConstant>(fixture.allocator);
    SetArray(direct->m_ChildBlendEventIDArray, {kX, kY}, fixture.allocator);
    fixture.root->m_BlendDirectData.Set(direct);
    fixture.leaves[0]->m_Duration = 0.0f;
    fixture.leaves[1]->m_Duration = 2.0f;
    float duration = 0.0f;
    // With all weights at 0 there is no weight sum to divide by, so the duration falls back to 1
    // instead of 0 / 0.
    fixture.Weights({0.0f, 0.0f}, &duration);
    EXPECT_EQ(1.0f, duration) << "no leaf has weight";
    // Only the second leaf: clip length 2 × duration factor 2 × weight 0.5, over the weight sum 0.5.
    fixture.Weights({0.0f, 0.5f}, &duration);
    EXPECT_FLOAT_EQ(4.0f, duration);

    // The output is sized by leaves and the workspace by nodes: two leaves, and three nodes with
    // the root.
    BlendTreeOutput* output = CreateBlendTreeOutput(2, fixture.allocator);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(3, fixture.allocator);
    fixture.values->m_FloatValues[0] = 1.0f;
    fixture.values->m_FloatValues[1] = 1.0f;
    BlendTreeInput input{fixture.table, fixture.values};
    EvaluateBlendTree(fixture.tree, input, *output, *workspace, BlendTreeClipTable{});
    // Leaf speed is the inverse of the leaf's duration factor, so the second leaf gets 1 / 2 =
    // 0.5; for a factor of 0 that division has no finite result and 1 takes its place.
    EXPECT_EQ(1.0f, output->m_Leaves[0].m_Speed) << "a leaf of duration 0 plays at speed 1";
    EXPECT_EQ(0.5f, output->m_Leaves[1].m_Speed);
    EXPECT_EQ(1u, output->m_Leaves[1].m_LeafIndex);
}

TEST(BlendTree, AMissingBlendParameterReadsAsZeroAndIsReportedOnce)
{
    BlendTreeFixture fixture(2, kBlendSimple1D, {kX});
    // This id is not in the fixture's value table, which holds kX alone, so the lookup fails
    // although the table is not empty. Reading 0 puts the blend halfway between the thresholds -1
    // and 1, hence 0.5 for each child.
    fixture.root->m_BlendEventID = 0x999;
    fixture.SetThresholds({-1.0f, 1.0f});
    // The flag outlives both evaluations. The first one sets it and the second finds it set, which
    // keeps the console at a single write.
    bool reported = false;
    TestConsoleCapture console;
    ExpectWeights({0.5f, 0.5f}, fixture.Weights({}, nullptr, &reported), "x = 0");
    ExpectWeights({0.5f, 0.5f}, fixture.Weights({}, nullptr, &reported), "again");
    EXPECT_TRUE(reported);
    ASSERT_EQ(1u, console.GetWrites().size()) << console.GetText();
    EXPECT_NE(std::string::npos, console.GetText().find("'Blender'"));
}

namespace
{

constexpr uint32_t kOpen = 0x0BE7;
constexpr uint32_t kKick = 0x0C1C;
constexpr uint32_t kCount = 0x0C07;
constexpr uint32_t kBlend = 0x0B1E;

// A running controller over a built constant, stepped by update.
struct ControllerFixture
{
    // The allocators are declared first, so they are destroyed after the members below them. The
    // constant is not destroyed explicitly; its storage belongs to this allocator.
    ChainedAllocator constantAllocator{4096, kMemAnimation};
    memory::HeapAllocator heap{kMemAnimation};
    ControllerConstant* constant = nullptr;
    ControllerMemory* memory = nullptr;
    ControllerWorkspace* workspace = nullptr;
    ControllerInput* input = nullptr;
    // The clip table is given a raw pointer to these values, so the vector must not be resized
    // once the constructor has run.
    std::vector<float> lengths{1.0f, 1.0f, 1.0f, 1.0f};
    BlendTreeClipTable clips;
    BehaviourlessSender sender;

    // The constant has to exist first, because memory, workspace and input are all created from
    // it. The input takes one entry per layer.
    explicit ControllerFixture(const ControllerDescription& description)
    {
        constant = BuildControllerConstant(description, constantAllocator);
        memory = CreateControllerMemory(*constant, heap);
        workspace = CreateControllerWorkspace(*constant, heap, "Fixture");
        input = CreateControllerInput(constant->m_LayerArray.m_Count, heap);
        clips = BlendTreeClipTable{lengths.data(), static_cast<uint32_t>(lengths.size())};
    }
    ~ControllerFixture()
    {
        DestroyControllerInput(input, heap);
        DestroyControllerWorkspace(workspace, heap);
        DestroyControllerMemory(memory, heap);
    }

    // Each step starts from a fresh ControllerUpdate, so nothing but the controller's memory and
    // the parameters set by the test carries over from one step to the next.
    void Update(float deltaTime)
    {
        ControllerUpdate update;
        update.m_DeltaTime = deltaTime;
        update.m_Clips = &clips;
        update.m_Sender = &sender;
        UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
    }

    // This is the live memory and not a copy: a test may keep calling it after each update, or
    // write to it to place the machine in a given state.
    StateMachineMemory& Machine(uint32_t i) { return *memory->m_StateMachineMemory[i]; }
    // The lookup takes two steps: the id gives an entry of the value table, and that entry's
    // m_Index gives the slot in the array of its type. Triggers share the bool array with bools.
    // The id must belong to a bool or trigger of the controller, since the found index is used
    // unchecked.
    bool& Bool(uint32_t id)
    {
        return memory->m_Values->m_BoolValues[constant->m_Values->m_ValueArray[FindValueIndex(constant->m_Values.Get(), id)].m_Index];
    }
};

// Two states with clips 0 and 1; state 0 leads to state 1 by the given transition.
StateMachineDescription TwoStates(const TransitionDescription& transition)
{
    StateMachineDescription machine;
    StateDescription first;
    first.nameID = 0x100;
    first.clips = {0};
    first.transitions = {transition};
    // The second state has no transitions, so a machine that has reached it stays there however
    // often the test goes on updating.
    StateDescription second;
    second.nameID = 0x200;
    second.clips = {1};
    machine.states = {first, second};
    return machine;
}

// A transition to destination while the bool or trigger parameter holds.
TransitionDescription When(uint32_t parameter, uint32_t destination, float duration)
{
    TransitionDescription transition;
    transition.destination = destination;
    transition.duration = duration;
    transition.conditions = {{kConditionIf, parameter, 0.0f}};
    return transition;
}

ControllerDescription OneLayer(const TransitionDescription& transition)
{
    ControllerDescription description;
    // The order fixes the slots that tests index directly: kOpen is bool slot 0, kKick is bool
    // slot 1, and kCount is int slot 0 although it comes third in the table.
    description.parameters = {{kOpen, kBoolType, 0.0f}, {kKick, kTriggerType, 0.0f}, {kCount, kIntType, 0.0f}};
    description.stateMachines = {TwoStates(transition)};
    // The values are the state machine's index, the motion set and the weight.
    description.layers = {{0, 0, 1.0f}};
    return description;
}
}

TEST(StateMachine, ExitTimesFireInTheWindowThatHoldsThem)
{
    struct Case
    {
        float exitTime;
        float from;
        float to;
        float speed;
        bool fires;
        float overshoot;
    };
    // The overshoot is the window's end minus the exit time it passed. For 0.75 in the window 0.7
    // to 1.2 that is 1.2 - 0.75 = 0.45. From 0.8 to 1.8 the 0.75 of the first loop is already
    // behind, but 1.75 lies inside, leaving 0.05. Backwards it is negative: 0.4 - 0.5 = -0.1.
    const Case cases[] = {
        {0.75f, 0.7f, 1.2f, 1.0f, true, 0.45f}, // first comparison
        {0.75f, 0.8f, 1.8f, 1.0f, true, 0.05f}, // second comparison, the integer part changed
        {0.75f, 0.8f, 0.9f, 1.0f, false, 0.0f}, // past it in this loop
        {2.5f, 2.0f, 2.4f, 1.0f, false, 0.0f},  // exit times above 1 are absolute
        {2.5f, 2.4f, 2.6f, 1.0f, true, 0.1f},   // the window holding 2.5
        {2.5f, 3.4f, 3.6f, 1.0f, false, 0.0f},  // not repeated a loop later
        {0.5f, 0.6f, 0.4f, -1.0f, true, -0.1f}, // backwards
    };
    for (const Case& c : cases)
    {
        TransitionConstant transition;
        transition.m_HasExitTime = true;
        transition.m_ExitTime = c.exitTime;
        // The transition has no conditions, so an empty value array and a null table are enough
        // here.
        ValueArray values;
        float overshoot = -1.0f;
        EXPECT_EQ(c.fires, TestTransition(transition, nullptr, values, c.from, c.to, c.speed, overshoot)) << c.exitTime << " " << c.from;
        if (c.fires)
        {
            EXPECT_NEAR(c.overshoot, overshoot, 1e-5f) << c.exitTime << " " << c.from;
        }
    }
    // Neither an exit time nor a condition means the transition never fires, rather than firing at
    // once, even over a window of five loops.
    const TransitionConstant never;
    ValueArray values;
    float overshoot = 0.0f;
    EXPECT_FALSE(TestTransition(never, nullptr, values, 0.0f, 5.0f, 1.0f, overshoot)) << "no exit time and no conditions";
}

TEST(StateMachine, ConditionsTestTheirParameterByType)
{
    ControllerFixture fixture(OneLayer({}));
    ValueArray& values = *fixture.memory->m_Values;
    const ValueArrayConstant* table = fixture.constant->m_Values.Get();
    fixture.Bool(kKick) = true;
    fixture.Bool(kOpen) = false;
    // Int slot 0 is kCount, the one int parameter of OneLayer.
    values.m_IntValues[0] = 3;
    struct Case
    {
        uint32_t mode;
        uint32_t parameter;
        float threshold;
        bool holds;
    };
    // An int is compared with the float threshold as it is, so 3 is greater than 2.5. The last
    // three rows must fail without regard to the value: mode 5 although the count equals the
    // threshold, Greater on a bool although 0 is above -1, and an id that the table does not hold.
    const Case cases[] = {
        {kConditionIf, kKick, 0, true},
        {kConditionIfNot, kKick, 0, false},
        {kConditionIfNot, kOpen, 0, true},
        {kConditionIf, kOpen, 0, false},
        {kConditionGreater, kCount, 2.5f, true},
        {kConditionLess, kCount, 2.5f, false},
        {kConditionEquals, kCount, 3.0f, true},
        {kConditionNotEqual, kCount, 3.0f, false},
        {5, kCount, 3.0f, false},
        {kConditionGreater, kOpen, -1.0f, false},
        {kConditionIf, 0x4040, 0, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = c.parameter;
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(c.holds, EvaluateCondition(condition, table, values)) << c.mode << " " << c.parameter;
    }
}

TEST(StateMachine, ASelfTransitionWithoutPermissionIsSkippedWhileIdle)
{
    TransitionDescription toSelf = When(kOpen, 0, 0.5f);
    ControllerFixture fixture(OneLayer(toSelf));
    fixture.Bool(kOpen) = true;
    fixture.Update(0.1f);
    EXPECT_FALSE(fixture.Machine(0).m_InTransition);

    // The permission is part of the built constant, so the second half needs a fixture of its own.
    // Everything else is the same, which leaves the flag as the sole cause of the different
    // result.
    TransitionDescription allowed = toSelf;
    allowed.canTransitionToSelf = true;
    ControllerFixture permitted(OneLayer(allowed));
    permitted.Bool(kOpen) = true;
    permitted.Update(0.1f);
    EXPECT_TRUE(permitted.Machine(0).m_InTransition);
}

TEST(StateMachine, ATransitionOfDurationZeroCompletesInItsUpdate)
{
    TransitionDescription open = When(kOpen, 1, 0.0f);
    ControllerFixture fixture(OneLayer(open));
    // The first update runs with the bool unset, to show that a duration of 0 does not make the
    // transition fire without its condition.
    fixture.Update(0.1f);
    EXPECT_EQ(0u, fixture.Machine(0).m_CurrentState);
    fixture.Bool(kOpen) = true;
    fixture.Update(0.1f);
    EXPECT_EQ(1u, fixture.Machine(0).m_CurrentState);
    EXPECT_FALSE(fixture.Machine(0).m_InTransition);
    // By the end of the update the memory shows no running transition, so this output flag is what
    // tells a completed transition from one that never started.
    EXPECT_TRUE(fixture.workspace->m_StateMachineOutputs[0]->m_TransitionCompleted);
}

TEST(StateMachine, AFixedDurationTransitionAdvancesByTheStepOverItsDuration)
{
    TransitionDescription open = When(kOpen, 1, 0.25f);
    open.fixedDuration = true;
    ControllerFixture fixture(OneLayer(open));
    fixture.Bool(kOpen) = true;
    // The update that fires the transition leaves its progress at 0. Each later one adds 0.1 /
    // 0.25 = 0.4, so the fourth would reach 1.2 and completes the transition instead.
    const float expected[] = {0.0f, 0.4f, 0.8f};
    for (float progress : expected)
    {
        fixture.Update(0.1f);
        ASSERT_TRUE(fixture.Machine(0).m_InTransition);
        EXPECT_NEAR(progress, fixture.Machine(0).m_TransitionProgress, 1e-5f);
        EXPECT_EQ(0u, fixture.Machine(0).m_CurrentState);
    }
    fixture.Update(0.1f);
    EXPECT_EQ(1u, fixture.Machine(0).m_CurrentState);
}

TEST(StateMachine, AStateOfSpeedZeroHasAnInfiniteDurationAndStandsStill)
{
    TransitionDescription none;
    ControllerDescription description = OneLayer(none);
    // The duration is the clip's length over the speed, 1 / 0, which is infinite. A step divided
    // by it is 0, so the state's time does not move.
    description.stateMachines[0].states[0].speed = 0.0f;
    ControllerFixture fixture(description);
    fixture.Update(0.1f);
    fixture.Update(0.1f);
    EXPECT_EQ(0.0f, fixture.Machine(0).m_CurrentTime);
    EXPECT_TRUE(std::isinf(fixture.Machine(0).m_CurrentDuration));
}

TEST(ControllerMemory, TriggerFlagsAndTimingWeightsFollowTheConstant)
{
    // Only a float parameter: no trigger-reset flags.
    ControllerDescription floats;
    floats.parameters = {{kBlend, kFloatType, 0.5f}};
    floats.stateMachines = {TwoStates({})};
    floats.layers = {{0, 0, 1.0f}};
    ControllerFixture plain(floats);
    EXPECT_EQ(nullptr, plain.workspace->m_TriggerResetFlags);
    EXPECT_EQ(0.5f, plain.memory->m_Values->m_FloatValues[0]);
    // The starting value of -1 shows that the call below really writes the weight.
    float weights[1] = {-1.0f};
    EXPECT_EQ(0, FillMotionSetTimingWeights(*plain.constant, *plain.memory, 0, weights, 1));
    EXPECT_EQ(1.0f, weights[0]) << "no synchronized layers: one timing weight, 1";
    // The update also has to run with the null flag array, as there is no trigger to reset.
    plain.Update(0.1f);

    // A synchronized layer adds its weight only when it affects the timing.
    for (bool affects : {true, false})
    {
        ControllerDescription synced = floats;
        // The second layer plays motion set 1 of state machine 0, so that machine needs two sets.
        synced.stateMachines[0].motionSetCount = 2;
        synced.layers = {{0, 0, 1.0f}, {0, 1, 0.75f, kLayerBlendingOverride, affects}};
        ControllerFixture fixture(synced);
        float two[2];
        FillMotionSetTimingWeights(*fixture.constant, *fixture.memory, 0, two, 2);
        // The owner's motion set keeps the timing weight 1 in both cases; the flag decides whether
        // the second set counts with its layer weight 0.75 or with 0.
        EXPECT_EQ(1.0f, two[0]);
        EXPECT_EQ(affects ? 0.75f : 0.0f, two[1]);
    }
}

TEST(ControllerMemory, ATriggerConsumedByTheFirstLayerStillHoldsForTheSecond)
{
    TransitionDescription kick = When(kKick, 1, 0.5f);
    ControllerDescription description = OneLayer(kick);
    // The second layer gets a state machine of its own, evaluated after the first one. If the
    // first cleared the trigger as it fired, the second would read false and stay idle.
    description.stateMachines.push_back(TwoStates(kick));
    description.layers = {{0, 0, 1.0f}, {1, 0, 1.0f}};
    ControllerFixture fixture(description);
    fixture.Update(0.1f);
    fixture.Bool(kKick) = true;
    fixture.Update(0.1f);
    EXPECT_TRUE(fixture.Machine(0).m_InTransition);
    EXPECT_TRUE(fixture.Machine(1).m_InTransition);
    EXPECT_FALSE(fixture.Bool(kKick)) << "reset after both layers";
    EXPECT_EQ(2, fixture.memory->m_UpdatePhase);
}

TEST(ControllerMemory, ASavedMemoryRestoresAsOneBlock)
{
    TransitionDescription open = When(kOpen, 1, 0.5f);
    ControllerFixture fixture(OneLayer(open));
    fixture.Bool(kOpen) = true;
    // Two updates carry the transition past the one that fired it, so the progress compared below
    // is not just the starting 0.
    fixture.Update(0.1f);
    fixture.Update(0.1f);
    size_t size = 0;
    ControllerMemory* saved = CopyBlob(*fixture.memory, fixture.heap, size);
    ASSERT_NE(nullptr, saved);
    // The 64 spare bytes pay for the alignment: rounding up to a multiple of 64 skips at most 63
    // bytes. A block at 0x1010 moves to 0x1040 and skips 48, leaving size + 16 bytes, which is the
    // capacity passed on below.
    std::vector<uint8_t> block(size + 64);
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block.data()) + 63) & ~uintptr_t(63));
    ControllerMemory* restored = RestoreControllerMemory(*saved, aligned, size + 64 - (static_cast<uint8_t*>(aligned) - block.data()));
    ASSERT_NE(nullptr, restored);
    EXPECT_TRUE(restored->m_Restored);
    EXPECT_TRUE(restored->m_StateMachineMemory[0]->m_InTransition);
    EXPECT_EQ(fixture.Machine(0).m_TransitionProgress, restored->m_StateMachineMemory[0]->m_TransitionProgress);
    EXPECT_TRUE(restored->m_Values->m_BoolValues[0]);
    EXPECT_EQ(nullptr, RestoreControllerMemory(*saved, aligned, 16)) << "too small a block";
    // The saved copy came from the heap and is released here; the restored memory lies inside the
    // vector's block and goes with it.
    DestroyBlob(saved, fixture.heap);
}

TEST(StateMachine, OrderedInterruptionLetsOnlyEarlierTransitionsOfTheSourceListInterrupt)
{
    // State 0 leads to states 1 to 4 by bools a to d, in that order; the transition to state 3 runs.
    const uint32_t bools[] = {0xA0, 0xA1, 0xA2, 0xA3};
    ControllerDescription description;
    StateMachineDescription machine;
    machine.states.resize(5);
    for (uint32_t i = 0; i < 5; ++i)
    {
        machine.states[i].nameID = 0x300 + i;
        machine.states[i].clips = {0};
    }
    for (uint32_t i = 0; i < 4; ++i)
    {
        description.parameters.push_back({bools[i], kBoolType, 0.0f});
        TransitionDescription transition;
        // Transition i leads to state i + 1, so the list index checked below is one less than the
        // next state.
        transition.destination = i + 1;
        transition.duration = 1.0f;
        transition.interruptionSource = kInterruptionSource;
        transition.conditions = {{kConditionIf, bools[i], 0.0f}};
        machine.states[0].transitions.push_back(transition);
    }
    description.stateMachines = {machine};
    description.layers = {{0, 0, 1.0f}};
    ControllerFixture fixture(description);
    fixture.Bool(bools[2]) = true;
    fixture.Update(0.1f);
    ASSERT_TRUE(fixture.Machine(0).m_InTransition);
    EXPECT_EQ(3u, fixture.Machine(0).m_NextState);
    EXPECT_EQ(2, fixture.Machine(0).m_TransitionIndex);

    // The running transition has index 2. Index 3 comes after it in the list, so its condition
    // holds without any effect.
    fixture.Bool(bools[3]) = true;
    fixture.Update(0.1f);
    EXPECT_EQ(3u, fixture.Machine(0).m_NextState) << "a later transition of the list does not interrupt";
    EXPECT_FALSE(fixture.workspace->m_StateMachineOutputs[0]->m_Interrupted);

    // Index 1 comes before 2 and wins, even though the bool of the running transition is still
    // set.
    fixture.Bool(bools[1]) = true;
    fixture.Update(0.1f);
    EXPECT_EQ(2u, fixture.Machine(0).m_NextState) << "an earlier one does";
    EXPECT_EQ(1, fixture.Machine(0).m_TransitionIndex);
    EXPECT_TRUE(fixture.workspace->m_StateMachineOutputs[0]->m_Interrupted);
    // The blend towards state 3 was cut short, so its pose is frozen and the new transition starts
    // from that pose rather than from state 0's own motion.
    EXPECT_TRUE(fixture.Machine(0).m_Frozen);
    // State 3 is dropped before it became the current state, yet an exit is still sent: exit, move
    // and IK are 2 + 8 + 16 = 26.
    EXPECT_EQ(kMaskExited, fixture.workspace->m_StateMachineOutputs[0]->m_PreviousMessages);
}

TEST(StateMachine, ADestinationThroughAnEntrySelectorTakesItsFirstHoldingTransition)
{
    // Destinations from kSelectorStateEncoding upwards name selectors; the bare value is selector
    // 0, the one added to the machine below.
    TransitionDescription toSelector = When(kOpen, kSelectorStateEncoding, 0.5f);
    ControllerDescription description = OneLayer(toSelector);
    // The copy gives the machine a state 2, so that the selector's first transition has a valid
    // destination.
    description.stateMachines[0].states.push_back(description.stateMachines[0].states[1]);
    ControllerFixture fixture(description);
    // An entry selector: to state 2 while "count" is above 1, else to state 1.
    ChainedAllocator& allocator = fixture.constantAllocator;
    // The selector is added to the built constant by hand, before the first update. Its records
    // come from the constant's own allocator and so live as long as the constant.
    StateMachineConstant& machine = *fixture.constant->m_StateMachineArray[0];
    SelectorStateConstant* selector = NewBlobRecord<SelectorStateConstant>(allocator);
    selector->m_IsEntry = true;
    OffsetPtr<SelectorTransitionConstant>* entries = AllocateOffsetPtrArray<SelectorTransitionConstant>(allocator, 2);
    for (uint32_t i = 0; i < 2; ++i)
        entries[i].Set(NewBlobRecord<SelectorTransitionConstant>(allocator));
    entries[0]->m_Destination = 2;
    OffsetPtr<ConditionConstant>* conditions = AllocateOffsetPtrArray<ConditionConstant>(allocator, 1);
    conditions[0].Set(NewBlobRecord<ConditionConstant>(allocator));
    conditions[0]->m_ConditionMode = kConditionGreater;
    conditions[0]->m_EventID = kCount;
    conditions[0]->m_EventThreshold = 1.0f;
    entries[0]->m_ConditionConstantArray.m_Count = 1;
    entries[0]->m_ConditionConstantArray.m_Data.Set(conditions);
    // This transition has no conditions. Unlike a state's transition, a selector's transition
    // without conditions holds, which makes the last one the fallback.
    entries[1]->m_Destination = 1;
    selector->m_TransitionConstantArray.m_Count = 2;
    selector->m_TransitionConstantArray.m_Data.Set(entries);
    OffsetPtr<SelectorStateConstant>* selectors = AllocateOffsetPtrArray<SelectorStateConstant>(allocator, 1);
    selectors[0].Set(selector);
    machine.m_SelectorStateConstantArray.m_Count = 1;
    machine.m_SelectorStateConstantArray.m_Data.Set(selectors);
    // The records made by hand must pass the constant's own check before an update follows their
    // indices.
    ASSERT_EQ("", FindControllerConstantFault(*fixture.constant));

    fixture.Bool(kOpen) = true;
    // Greater is strict: a count of 1 is not above the threshold 1, so the first transition fails.
    fixture.memory->m_Values->m_IntValues[0] = 1;
    fixture.Update(0.1f);
    EXPECT_EQ(1u, fixture.Machine(0).m_NextState) << "the condition-less transition after the one that fails";
    // A new StateMachineMemory starts with 1 in this field; after passing through the entry
    // selector, 2 is set as well.
    EXPECT_EQ(1 | 2, fixture.Machine(0).m_StateMachineEvent);
}

TEST(ControllerMemory, AnUpdateMakesNoTemporaryAllocation)
{
    TransitionDescription kick = When(kKick, 1, 0.25f);
    ControllerFixture fixture(OneLayer(kick));
    // The first update runs before counting begins, so work done once at the start is not part of
    // the result.
    fixture.Update(0.1f);
    allocator_test::ScopedTempAllocCounter counter;
    for (int frame = 0; frame < 10; ++frame)
    {
        // The trigger is set on frames 0, 3, 6 and 9 and cleared on the others, so the counted
        // updates cover a firing, a running transition and idle steps.
        fixture.Bool(kKick) = frame % 3 == 0;
        fixture.Update(0.1f);
    }
    EXPECT_EQ(0, counter.Calls());
}

TEST(StateMachine, ASelectorThatLeadsToItselfEndsOnStateZero)
{
    ControllerDescription description = OneLayer(When(kOpen, kSelectorStateEncoding, 0.5f));
    // The machine starts from state 1 so that state 0 is a real change of state. From state 0 the
    // result would be a transition to itself, which is skipped without permission.
    description.stateMachines[0].defaultState = 1;
    description.stateMachines[0].states[1].transitions = {When(kOpen, kSelectorStateEncoding, 0.5f)};
    ControllerFixture fixture(description);
    ChainedAllocator& allocator = fixture.constantAllocator;
    SelectorStateConstant* selector = NewBlobRecord<SelectorStateConstant>(allocator);
    OffsetPtr<SelectorTransitionConstant>* loop = AllocateOffsetPtrArray<SelectorTransitionConstant>(allocator, 1);
    loop[0].Set(NewBlobRecord<SelectorTransitionConstant>(allocator));
    // The selector's one transition has no conditions and leads back to selector 0, so following
    // destinations would never reach a state. The search has to give up and answer state 0.
    loop[0]->m_Destination = kSelectorStateEncoding;
    selector->m_TransitionConstantArray.m_Count = 1;
    selector->m_TransitionConstantArray.m_Data.Set(loop);
    OffsetPtr<SelectorStateConstant>* selectors = AllocateOffsetPtrArray<SelectorStateConstant>(allocator, 1);
    selectors[0].Set(selector);
    StateMachineConstant& machine = *fixture.constant->m_StateMachineArray[0];
    machine.m_SelectorStateConstantArray.m_Count = 1;
    machine.m_SelectorStateConstantArray.m_Data.Set(selectors);
    fixture.Machine(0).m_CurrentState = 1;
    fixture.Bool(kOpen) = true;
    fixture.Update(0.1f);
    // Giving up on the selector does not cancel the transition; it runs towards state 0.
    EXPECT_TRUE(fixture.Machine(0).m_InTransition);
    EXPECT_EQ(0u, fixture.Machine(0).m_NextState);
}

TEST(BlendTree, FreeformCartesianChildrenOutOfEveryReachShareTheWeight)
{
    // Stored tables under which neither child keeps any weight at x = 2.
    ChainedAllocator allocator(4096, kMemAnimation);
    Blend2dDataConstant data;
    SetArray(data.m_ChildPositionArray, {Vector2f(0, 0), Vector2f(1, 0)}, allocator);
    // The pair tables hold an entry for every ordered pair, 2 × 2 for two children, with zeros
    // where a child is paired with itself.
    SetArray(data.m_ChildPairVectorArray, {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 0), Vector2f(0, 0)}, allocator);
    SetArray(data.m_ChildPairAvgMagInvArray, {0.0f, 1.0f, 1.0f, 0.0f}, allocator);
    // Each child has the other as its one neighbour. The lists are locals that data refers to
    // through an offset pointer, so both must stay in place until the last call.
    MotionNeighborList lists[2];
    SetArray(lists[0].m_NeighborArray, {1u}, allocator);
    SetArray(lists[1].m_NeighborArray, {0u}, allocator);
    data.m_ChildNeighborListArray.m_Count = 2;
    data.m_ChildNeighborListArray.m_Data.Set(lists);
    float weights[2];
    // Along the stored vector (1, 0), x = 2 lies 2 away from child 0 and 1 away from child 1. One
    // minus each distance is -1 and 0, neither above 0, so there is no sum to normalize by and the
    // weight is split evenly.
    GetWeightsFreeformCartesian(data, 2, Vector2f(2.0f, 0.0f), weights);
    EXPECT_EQ(0.5f, weights[0]);
    EXPECT_EQ(0.5f, weights[1]);
    GetWeightsFreeformCartesian(data, 2, Vector2f(0.25f, 0.0f), weights);
    EXPECT_NEAR(1.0f, weights[0] + weights[1], 1e-6f);
}
