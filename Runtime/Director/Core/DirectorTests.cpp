// Playable nodes, graphs, outputs and the director manager, without the managed runtime: the
// managed faces and scripted playables are tested with the scripting runtime
// (Runtime/Scripting/DirectorScriptingTests.cpp).
#include <cfloat>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/Core/ScriptPlayableOutput.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/Bindings/InternalCallsDirector.gen.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// A playable that records its prepare calls, the visit deltas and the reported play states.
class RecordingPlayable : public Playable
{
public:
    // The any-kind lets a test hang the node under outputs of different kinds; a test that needs a
    // definite kind overwrites m_Kind after creation.
    RecordingPlayable()
        : Playable(kPlayableKindAny)
    {
    }
    // The weights are copied during the call because the walk reuses the frame data: what it
    // points to changes as soon as another node is reached. The base call stays last so that the
    // node is still prepared as a plain Playable.
    void PrepareFrame(const PlayableVisit& visit) override
    {
        ++m_Prepared;
        m_EffectiveWeight = visit.m_FrameData->m_EffectiveWeight;
        m_Weight = visit.m_FrameData->m_Weight;
        Playable::PrepareFrame(visit);
    }
    // Keeps the reported states in order of arrival: 0 is paused, 1 playing and 2 delayed, so {0,
    // 2} reads as paused first and delayed later. The optional hook runs after the state is stored
    // and still inside the notification, so a graph command it issues is queued while the director
    // is applying another one.
    void OnPlayStateChanged(int32_t reported) override
    {
        m_States.push_back(reported);
        if (m_OnStateChanged)
            m_OnStateChanged(reported);
    }
    int m_Prepared = 0;
    // The frame data's weights at the last prepare.
    float m_EffectiveWeight = -1.0f;
    float m_Weight = -1.0f;
    std::vector<int32_t> m_States;
    // Left empty by most tests; OnPlayStateChanged checks it before the call because calling an
    // empty std::function throws.
    std::function<void(int32_t)> m_OnStateChanged;
};

// An output whose one processing callback counts the outputs it is handed.
class CountingOutput : public PlayableOutput
{
public:
    explicit CountingOutput(PlayableGraph& graph)
        : PlayableOutput(graph, kPlayableKindAnimation)
    {
    }
    // Hands over a static function together with the graph's stage, so the director runs it in
    // that stage with a list of outputs. Count therefore has no single output to record into and
    // adds the size of the list to a static total.
    void GetProcessCallbacks(dynamic_array<PlayableOutputCallback>& callbacks) const override
    {
        callbacks.push_back(PlayableOutputCallback{&Count, m_Graph->m_Stage});
    }
    // Called when a dirty output is flushed, not from SetSourcePlayable itself, so the count tells
    // how many changes of source were carried through.
    void OnSourceChanged() override { ++m_SourceChanges; }
    static void Count(const dynamic_array<PlayableOutput*>& outputs) { s_Processed += int(outputs.size()); }

    int m_SourceChanges = 0;
    // Shared by all counting outputs and carried over from test to test, so a test either sets it
    // to 0 before the frames it measures or compares with a value read beforehand.
    static int s_Processed;
};
int CountingOutput::s_Processed = 0;

// Counts matches that do not overlap: the search resumes behind each hit, so "aa" is found twice
// in "aaaa". The part must not be empty, because its length is what moves the search forward.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Runs one step by its loop name, as the player loop would. A slot without a function is passed
// over in silence, so a test of the slots themselves has to look at them directly.
void RunStep(const char* name)
{
    if (PlayerLoopStepFunction step = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)])
        step();
}

// One frame of the player loop's variable-rate director steps, in the loop's order.
void RunFrame()
{
    for (const char* step : {"EarlyUpdate/DirectorSampleTime",
                             "Update/DirectorUpdate",
                             "PreLateUpdate/DirectorUpdateAnimationBegin",
                             "PreLateUpdate/DirectorUpdateAnimationEnd",
                             "PreLateUpdate/DirectorDeferredEvaluate",
                             "PostLateUpdate/DirectorLateUpdate",
                             "PostLateUpdate/DirectorRenderImage"})
        RunStep(step);
}

// The director manager is shared by all tests, so each test registers its graphs here and leaves
// none behind. Playables and outputs need no bookkeeping of their own, as they belong to a graph.
class DirectorTest : public testing::Test
{
protected:
    // Destroying a graph only queues the work; ProcessCommands carries it out before the next test
    // starts. Without it that test would find foreign graphs in the manager's lists and foreign
    // outputs in the processing counter.
    void TearDown() override
    {
        for (const HPlayableGraph& handle : m_Graphs)
            GetDirectorManager().DestroyGraph(handle);
        GetDirectorManager().ProcessCommands();
    }

    // The handle is remembered rather than the pointer because a test may destroy the graph
    // itself, after which the pointer would be stale at teardown.
    PlayableGraph& MakeGraph()
    {
        PlayableGraph* graph = GetDirectorManager().CreateGraph(nullptr);
        m_Graphs.push_back(graph->GetHandle());
        return *graph;
    }

    // The node starts without inputs; they are added by connecting to input port -1 or by
    // SetInputCount.
    static RecordingPlayable& MakePlayable(PlayableGraph& graph) { return *graph.CreatePlayable<RecordingPlayable>(0); }

    static ScriptPlayableOutput& MakeOutput(PlayableGraph& graph, Playable& source)
    {
        ScriptPlayableOutput* output = ScriptPlayableOutput::Create(graph, "Output");
        output->SetSourcePlayable(&source);
        return *output;
    }

    // The output is built in place in a director record, since it joins the graph like an output
    // the director made. It is added to the graph before it gets its source, and setting the
    // source marks it dirty until the next flush.
    static CountingOutput& MakeCountingOutput(PlayableGraph& graph, Playable& source)
    {
        CountingOutput* output = new (AllocateDirectorRecord(sizeof(CountingOutput))) CountingOutput(graph);
        graph.AddOutput(*output);
        output->SetSourcePlayable(&source);
        return *output;
    }

    // One prepare pass of a new frame with the delta.
    static void Prepare(PlayableGraph& graph, double delta)
    {
        ++graph.m_FrameId;
        graph.PrepareFrame(kEvaluateFrame, 0, 0, false, delta);
    }

    // Handles of graphs that may already be gone when TearDown passes them to DestroyGraph.
    std::vector<HPlayableGraph> m_Graphs;
};
}

TEST_F(DirectorTest, ANewPlayableHasOneEmptyOutputAndAPlayingClockAtZero)
{
    PlayableGraph& graph = MakeGraph();
    Playable& playable = MakePlayable(graph);
    EXPECT_EQ(1, playable.GetOutputCount());
    EXPECT_EQ(nullptr, playable.GetOutput(0));
    EXPECT_EQ(0, playable.GetInputCount());
    EXPECT_EQ(0.0, playable.m_Time);
    EXPECT_EQ(1.0, playable.m_Speed);
    // The largest double stands for a playable without an end, so under the once mode the clock
    // runs on without being clamped.
    EXPECT_EQ(DBL_MAX, playable.m_Duration);
    EXPECT_EQ(kWrapOnce, playable.m_WrapMode);
    EXPECT_EQ(kPlayStatePlaying, playable.m_PlayState);
    EXPECT_EQ(kPlayStatePlaying, playable.GetPlayState());
    EXPECT_EQ(1, graph.m_PlayableCount);
}

// An output port holds one link. Refusal must come before anything is changed: the second node
// does not even keep the input slot that port -1 would have appended.
TEST_F(DirectorTest, ConnectingAnOccupiedOutputIsRefusedAndKeepsTheFirstLink)
{
    PlayableGraph& graph = MakeGraph();
    Playable& source = MakePlayable(graph);
    Playable& first = MakePlayable(graph);
    Playable& second = MakePlayable(graph);
    // The arguments are source, destination, output port and input port. An input port of -1
    // appends a new input to the destination.
    ASSERT_TRUE(Playable::Connect(&source, &first, 0, -1));
    TestConsoleCapture capture;
    EXPECT_FALSE(Playable::Connect(&source, &second, 0, -1));
    EXPECT_NE(std::string::npos,
              capture.GetText().find("Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"))
        << capture.GetText();
    EXPECT_EQ(&first, source.GetOutput(0));
    EXPECT_EQ(0, second.GetInputCount());
    ASSERT_EQ(1, first.GetInputCount());
    EXPECT_EQ(&source, first.GetInput(0).source);
}

// Weight 1 comes from clearing a slot, weight 0 from growing the input list, so two empty slots of
// one mixer can differ. Here slot 0 reads 1 after ClearInput while slots 1 and 2 read 0.
TEST_F(DirectorTest, ClearInputRestoresWeightOneWhileGrownSlotsStartAtZero)
{
    PlayableGraph& graph = MakeGraph();
    Playable& mixer = MakePlayable(graph);
    Playable& source = MakePlayable(graph);
    ASSERT_TRUE(Playable::Connect(&source, &mixer, 0, -1));
    mixer.SetInputWeight(0, 0.25f);
    mixer.ClearInput(0);
    EXPECT_EQ(nullptr, mixer.GetInput(0).source);
    EXPECT_EQ(1.0f, mixer.GetInputWeight(0));
    EXPECT_EQ(-1, mixer.GetInput(0).sourcePort);
    mixer.SetInputCount(3);
    EXPECT_EQ(0.0f, mixer.GetInputWeight(1));
    EXPECT_EQ(0.0f, mixer.GetInputWeight(2));
}

// Because a negative weight is never stored, the -1 read from a missing input cannot be mistaken
// for a real weight. Writing to a missing input is ignored and does not grow the list: with one
// input, setting input 4 leaves it missing.
TEST_F(DirectorTest, ANegativeWeightChangesNothingAndAMissingInputReadsMinusOne)
{
    PlayableGraph& graph = MakeGraph();
    Playable& mixer = MakePlayable(graph);
    mixer.SetInputCount(1);
    mixer.SetInputWeight(0, 0.5f);
    mixer.SetInputWeight(0, -0.5f);
    EXPECT_EQ(0.5f, mixer.GetInputWeight(0));
    mixer.SetInputWeight(4, 0.75f);
    EXPECT_EQ(-1.0f, mixer.GetInputWeight(4));
    EXPECT_EQ(-1.0f, mixer.GetInputWeight(-1));
}

// Each case advances a fresh playable once. For "loop wraps", 1.5 + 1.0 = 2.5 passes the duration
// of 2.0 and leaves 0.5; "once clamps" and "hold stops at the end" reach the same 2.5 and stop at
// 2.0, but raise different flags. A loop of duration 0 stays at 0 and counts as looped without
// having advanced.
TEST_F(DirectorTest, AdvanceTimeFollowsTheWrapModes)
{
    struct Case
    {
        const char* name;
        int32_t wrap;
        double duration;
        double start;
        double delta;
        // A time set through SetTime replaces the next advance: the playable stays at 0.25
        // although the delta is 1.0, and the set mark is used up by that one call.
        bool setTimeFirst;
        double expected;
        // Bits that must be set afterwards; flagsClear holds those that must not be. A 0 in either
        // column makes its check hold trivially, so a case names just the flags it is about.
        uint32_t flagsSet;
        uint32_t flagsClear;
    };
    const Case cases[] = {
        {"loop wraps", kWrapLoop, 2.0, 1.5, 1.0, false, 0.5, kPlayableLooped | kPlayableTimeAdvanced, 0},
        {"loop without duration", kWrapLoop, 0.0, 0.0, 1.0, false, 0.0, kPlayableLooped, 0},
        {"loop inside", kWrapLoop, 2.0, 0.5, 1.0, false, 1.5, kPlayableTimeAdvanced, kPlayableLooped},
        {"once clamps", kWrapOnce, 2.0, 1.5, 1.0, false, 2.0, kPlayableDone, 0},
        {"once inside", kWrapOnce, 2.0, 0.5, 1.0, false, 1.5, 0, kPlayableDone},
        {"hold stops at the end", kWrapHold, 2.0, 1.5, 1.0, false, 2.0, kPlayableHeld, 0},
        {"set time wins", kWrapOnce, 2.0, 0.0, 1.0, true, 0.25, 0, kPlayableTimeAdvanced | kPlayableTimeSet | kPlayableDone},
    };
    PlayableGraph& graph = MakeGraph();
    for (const Case& c : cases)
    {
        // A new node per case keeps flags raised by an earlier case, such as done or looped, out
        // of this one.
        Playable& playable = MakePlayable(graph);
        playable.m_WrapMode = c.wrap;
        playable.m_Duration = c.duration;
        // Writing the field directly does not count as setting the time, unlike SetTime, so the
        // following advance still adds the delta.
        playable.m_Time = c.start;
        if (c.setTimeFirst)
            playable.SetTime(0.25);
        playable.AdvanceTime(c.delta);
        EXPECT_DOUBLE_EQ(c.expected, playable.m_Time) << c.name;
        EXPECT_EQ(c.flagsSet, playable.m_Flags & c.flagsSet) << c.name;
        EXPECT_EQ(0u, playable.m_Flags & c.flagsClear) << c.name;
    }
}

// This warning is repeated for each pass, unlike the cycle warning, which comes once per change of
// the topology. Nodes are reached from the outputs, so without one the playable is neither
// prepared nor advanced.
TEST_F(DirectorTest, AGraphWithoutOutputsWarnsOnEveryPassAndVisitsNothing)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& playable = MakePlayable(graph);
    TestConsoleCapture capture;
    Prepare(graph, 0.1);
    Prepare(graph, 0.1);
    EXPECT_EQ(2u, Occurrences(capture.GetText(), "PlayableGraph being evaluated with no outputs. Playables will not be updated"))
        << capture.GetText();
    EXPECT_EQ(0, playable.m_Prepared);
    EXPECT_EQ(0.0, playable.m_Time);
}

// The shared node is reached three times in the pass: through two inputs of the mixer and through
// an output of its own. The frame stamp lets the first visit count, so its time is 0.25 and not
// 0.75.
TEST_F(DirectorTest, ANodeReachedTwiceInOnePassAdvancesOnce)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& mixer = MakePlayable(graph);
    RecordingPlayable& shared = MakePlayable(graph);
    // ConnectInput accepts the same source output twice, where Connect would refuse the second
    // link as already occupied. That is how the test gets two paths from one mixer to one node.
    ASSERT_TRUE(mixer.ConnectInput(&shared, -1, 0));
    ASSERT_TRUE(mixer.ConnectInput(&shared, -1, 0));
    MakeOutput(graph, mixer);
    MakeOutput(graph, shared);
    Prepare(graph, 0.25);
    EXPECT_EQ(1, shared.m_Prepared);
    EXPECT_DOUBLE_EQ(0.25, shared.m_Time);
    EXPECT_EQ(1, mixer.m_Prepared);
}

// With frames of 0.2 the delay of 0.5 falls to 0.3 and then 0.1, and the node is neither advanced
// nor prepared. The third frame uses up the last 0.1 and gives the other 0.1 to the node's time,
// so no time is lost at the start.
TEST_F(DirectorTest, AStartDelayHoldsTheRootUntilItRunsOutWithinAFrame)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& root = MakePlayable(graph);
    root.m_Delay = 0.5;
    MakeOutput(graph, root);
    for (int frame = 0; frame < 2; ++frame)
    {
        Prepare(graph, 0.2);
        EXPECT_EQ(kPlayStateDelayed, root.GetPlayState()) << frame;
        EXPECT_EQ(0.0, root.m_Time) << frame;
        EXPECT_EQ(0, root.m_Prepared) << frame;
    }
    Prepare(graph, 0.2);
    EXPECT_EQ(kPlayStatePlaying, root.GetPlayState());
    // Repeated subtraction of 0.2 from 0.5 is not exact in binary, hence the small tolerance.
    EXPECT_NEAR(0.1, root.m_Time, 1e-12);
    EXPECT_EQ(1, root.m_Prepared);
}

// A node's delta is the frame's delta times the speeds from the root down to itself: 0.1 * 2.0 =
// 0.2 for the root and 0.2 * 0.5 = 0.1 for its input. Factors of two are exact in binary, so the
// input can be compared for equality.
TEST_F(DirectorTest, SpeedsMultiplyDownTheGraph)
{
    PlayableGraph& graph = MakeGraph();
    Playable& root = MakePlayable(graph);
    Playable& input = MakePlayable(graph);
    ASSERT_TRUE(Playable::Connect(&input, &root, 0, -1));
    root.m_Speed = 2.0;
    input.m_Speed = 0.5;
    MakeOutput(graph, root);
    Prepare(graph, 0.1);
    EXPECT_EQ(0.1, input.m_Time);
    EXPECT_DOUBLE_EQ(0.2, root.m_Time);
}

// Two levels below the root a node's effective weight is the product of the input weights on its
// path; its weight is its own link's. A second input of the same node multiplies the node's weight
// again, not what the first input's path left in the frame data.
TEST_F(DirectorTest, WeightsMultiplyDownTheGraph)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& root = MakePlayable(graph);
    RecordingPlayable& mixer = MakePlayable(graph);
    RecordingPlayable& first = MakePlayable(graph);
    RecordingPlayable& second = MakePlayable(graph);
    ASSERT_TRUE(Playable::Connect(&mixer, &root, 0, -1));
    ASSERT_TRUE(Playable::Connect(&first, &mixer, 0, -1));
    ASSERT_TRUE(Playable::Connect(&second, &mixer, 0, -1));
    root.SetInputWeight(0, 0.5f);
    mixer.SetInputWeight(0, 0.4f);
    mixer.SetInputWeight(1, 0.25f);
    MakeOutput(graph, root);
    Prepare(graph, 0.1);
    EXPECT_FLOAT_EQ(1.0f, root.m_EffectiveWeight);
    EXPECT_FLOAT_EQ(0.5f, mixer.m_EffectiveWeight);
    EXPECT_FLOAT_EQ(0.2f, first.m_EffectiveWeight);
    EXPECT_FLOAT_EQ(0.4f, first.m_Weight);
    // 0.5 * 0.25 = 0.125. Had the product left by the first input been multiplied on, the result
    // would be 0.2 * 0.25 = 0.05.
    EXPECT_FLOAT_EQ(0.125f, second.m_EffectiveWeight);
    EXPECT_FLOAT_EQ(0.25f, second.m_Weight);
}

// Connect does not refuse a link that closes a cycle; the cycle is found during the next frame.
// While it lasts the graph's outputs are not processed, and a new warning needs a new change of
// the links.
TEST_F(DirectorTest, ACycleWarnsOncePerTopologyChangeAndStopsTheOutputCallbacks)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& a = MakePlayable(graph);
    RecordingPlayable& b = MakePlayable(graph);
    a.m_Kind = kPlayableKindAnimation;
    ASSERT_TRUE(Playable::Connect(&b, &a, 0, -1));
    MakeCountingOutput(graph, a);
    graph.Play();
    // This frame applies the queued Play. The counter is reset after it, so the next frame
    // measures a graph that is already running.
    RunFrame();
    CountingOutput::s_Processed = 0;
    RunFrame();
    EXPECT_EQ(1, CountingOutput::s_Processed);

    TestConsoleCapture capture;
    ASSERT_TRUE(Playable::Connect(&a, &b, 0, -1));
    CountingOutput::s_Processed = 0;
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    const char* warning = "A cycle has been detected in an unnamed PlayableGraph; cycles are not supported.";
    EXPECT_EQ(1u, Occurrences(capture.GetText(), warning)) << capture.GetText();
    EXPECT_EQ(0, CountingOutput::s_Processed);
    EXPECT_TRUE(graph.HasFlag(kGraphHasCycle));

    // Cutting the link frees output 0 of the other node too, which is why the same connection can
    // be made again below. One frame later the output is processed again, so the cycle state is
    // worked out anew after the change.
    Playable::DisconnectInput(&b, 0);
    RunFrame();
    EXPECT_EQ(1, CountingOutput::s_Processed);
    ASSERT_TRUE(Playable::Connect(&a, &b, 0, -1));
    RunFrame();
    EXPECT_EQ(2u, Occurrences(capture.GetText(), warning)) << capture.GetText();
}

// A cycle of passthrough playables is not stopped by the frame stamp: the traversal is bounded by
// the playable count, and the cycle check reports it.
TEST_F(DirectorTest, APassthroughCycleIsReportedInsteadOfRecursingForever)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& a = MakePlayable(graph);
    RecordingPlayable& b = MakePlayable(graph);
    RecordingPlayable& c = MakePlayable(graph);
    for (Playable* playable : {static_cast<Playable*>(&a), static_cast<Playable*>(&b), static_cast<Playable*>(&c)})
        playable->SetFlag(kPlayablePassthrough, true);
    ASSERT_TRUE(Playable::Connect(&b, &a, 0, -1));
    ASSERT_TRUE(Playable::Connect(&c, &b, 0, -1));
    ASSERT_TRUE(Playable::Connect(&a, &c, 0, -1));
    MakeOutput(graph, a);
    TestConsoleCapture capture;
    for (int frame = 0; frame < 2; ++frame)
    {
        Prepare(graph, 0.1);
        // Prepare goes past the manager's steps, so the cycle check has to be called by hand. Two
        // rounds show that the unchanged cycle is reported just once.
        graph.CheckCycles();
    }
    EXPECT_TRUE(graph.HasFlag(kGraphHasCycle));
    EXPECT_EQ(1u, Occurrences(capture.GetText(), "A cycle has been detected")) << capture.GetText();
    // One prepare in each of the two passes, although the links lead back to this node.
    EXPECT_EQ(2, a.m_Prepared);
}

// Destruction has two stages. The links are cut inside DestroyPlayable, so a parent no longer sees
// the node; the handle stays valid until the queued commands are processed, and then each copy of
// it turns invalid together.
TEST_F(DirectorTest, ADestroyedPlayableIsCutAtOnceAndInvalidAfterTheCommands)
{
    PlayableGraph& graph = MakeGraph();
    Playable& root = MakePlayable(graph);
    Playable& input = MakePlayable(graph);
    ASSERT_TRUE(Playable::Connect(&input, &root, 0, -1));
    HPlayable handle = input.GetHandle();
    HPlayable copy = handle;
    graph.DestroyPlayable(handle);
    EXPECT_EQ(nullptr, root.GetInput(0).source);
    EXPECT_TRUE(PlayableHandle_IsValid_Injected(&copy));
    GetDirectorManager().ProcessCommands();
    EXPECT_FALSE(PlayableHandle_IsValid_Injected(&copy));
    EXPECT_FALSE(PlayableHandle_IsValid_Injected(&handle));
    EXPECT_EQ(1, graph.m_PlayableCount);
    HPlayable null = kNullPlayableHandle;
    EXPECT_FALSE(PlayableHandle_IsValid_Injected(&null));
}

// Play and Stop are queued, not applied, so no state is reported before the step runs. They are
// then applied one after the other rather than cancelling out: the node hears both playing and
// paused, but the graph is stopped again before the prepare pass of that step.
TEST_F(DirectorTest, PlayThenStopInOneFrameApplyInOrderAtTheNextStep)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& root = MakePlayable(graph);
    MakeOutput(graph, root);
    graph.Play();
    graph.Stop();
    EXPECT_TRUE(root.m_States.empty());
    RunStep("Update/DirectorUpdate");
    EXPECT_EQ((std::vector<int32_t>{kPlayStatePlaying, kPlayStatePaused}), root.m_States);
    EXPECT_TRUE(root.HasFlag(kPlayableGraphStopSent));
    EXPECT_FALSE(root.HasFlag(kPlayableGraphStartSent));
    EXPECT_EQ(&graph, GetDirectorManager().GetStoppedGraphs().last()->GetOwner());
    EXPECT_EQ(0, root.m_Prepared);
}

// A fixed-stage graph takes its frames from the fixed steps alone: three rounds of them add three
// prepares and three frame ids, and the variable-rate frames before and after add none. The first
// RunFrame still matters, as it applies the queued Play.
TEST_F(DirectorTest, AFixedStageGraphPreparesOncePerFixedStep)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& root = MakePlayable(graph);
    MakeOutput(graph, root);
    graph.SetStage(0);
    graph.Play();
    // Once Play has been called the stage is locked, even though the command is still waiting in
    // the queue, so the graph stays on stage 0.
    graph.SetStage(2);
    EXPECT_EQ(0, graph.m_Stage);
    RunFrame();
    const uint64_t frameId = graph.m_FrameId;
    const int prepared = root.m_Prepared;
    for (int step = 0; step < 3; ++step)
        for (const char* name :
             {"FixedUpdate/DirectorFixedSampleTime", "FixedUpdate/DirectorFixedUpdate", "FixedUpdate/DirectorFixedUpdatePostPhysics"})
            RunStep(name);
    RunFrame();
    EXPECT_EQ(prepared + 3, root.m_Prepared);
    EXPECT_EQ(frameId + 3, graph.m_FrameId);
}

namespace
{
// An audio output whose counter moves on by 800 samples per read: 1/60 s at 48 kHz.
class FakeAudioClock final : public DirectorAudioClockSource
{
public:
    explicit FakeAudioClock(uint32_t sampleRate)
        : m_SampleRate(sampleRate)
    {
    }
    bool IsAvailable() override { return true; }
    // Each read moves the counter, so the first one gives 100800. The position depends on the
    // number of reads and not on real time, which keeps the test repeatable.
    uint64_t GetSampleCounter() override { return m_Counter += 800; }
    uint32_t GetSampleRate() override { return m_SampleRate; }
    uint32_t GetBufferLength() override { return m_SampleRate != 0 ? 1024 : 0; }
    uint32_t m_SampleRate;
    // Starting far from 0 shows that the clock takes its first reading as a reference: counted
    // from 0, the first delta would be more than two seconds.
    uint64_t m_Counter = 100000;
};

// The fake installed as the director's audio clock for one test.
struct ScopedAudioClock
{
    explicit ScopedAudioClock(uint32_t sampleRate)
        : audio(sampleRate)
    {
        GetDirectorManager().SetAudioClockSource(&audio);
    }
    ~ScopedAudioClock() { GetDirectorManager().SetAudioClockSource(nullptr); }
    FakeAudioClock audio;
};
}

// A clock needs two readings for a delta, so the first update after its creation or a reset yields
// 0. After that each update follows the 800 samples of a read, about 1/60 s.
TEST_F(DirectorTest, TheAudioClockStartsAtZeroDeltaAfterAResetAndThenFollowsTheFrameRate)
{
    ScopedAudioClock audio(48000);
    DirectorManager& manager = GetDirectorManager();
    DirectorClock clock;
    const float frame = 1.0f / 60.0f;
    manager.UpdateClock(clock, frame, frame, true);
    EXPECT_EQ(0.0f, clock.m_AudioDeltaTime);
    // The drift correction steers the position towards the output's counter by a few samples.
    for (int i = 0; i < 20; ++i)
    {
        manager.UpdateClock(clock, frame, frame, true);
        // The allowance of 2 percent is 16 of the 800 samples in a frame, room for the drift
        // correction.
        EXPECT_NEAR(frame, clock.m_AudioDeltaTime, frame * 0.02) << i;
    }
    DirectorManager::ResetClock(clock);
    manager.UpdateClock(clock, frame, frame, true);
    EXPECT_EQ(0.0f, clock.m_AudioDeltaTime);
}

// A rate of 0 would divide the advanced samples by 0: the clock then runs as without audio.
TEST_F(DirectorTest, AnAudioOutputWithoutASampleRateGivesAZeroAudioDelta)
{
    ScopedAudioClock audio(0);
    DirectorClock clock;
    for (int i = 0; i < 3; ++i)
    {
        GetDirectorManager().UpdateClock(clock, 0.02f, 0.02f, true);
        EXPECT_EQ(0.0f, clock.m_AudioDeltaTime) << i;
        EXPECT_EQ(0u, clock.m_AudioPosition) << i;
        EXPECT_EQ(0.02f, clock.m_UnscaledDeltaTime) << i;
    }
}

// The fault mended: a command queued while the tenth batch of one call runs is applied by the next
// call instead of being dropped. Each graph's play notification plays the next graph, so eleven
// graphs take eleven batches.
TEST_F(DirectorTest, CommandsQueuedInTheTenthBatchWaitForTheNextCall)
{
    std::vector<PlayableGraph*> graphs;
    for (int i = 0; i < 11; ++i)
    {
        PlayableGraph& graph = MakeGraph();
        RecordingPlayable& root = MakePlayable(graph);
        MakeOutput(graph, root);
        graphs.push_back(&graph);
    }
    // The last graph gets no hook, as it has none to start.
    for (int i = 0; i + 1 < 11; ++i)
    {
        // Each graph holds a single playable, made by MakePlayable, so the first in its list is
        // the root and the downcast is valid.
        RecordingPlayable& root = static_cast<RecordingPlayable&>(*graphs[i]->GetPlayables().first()->GetOwner());
        PlayableGraph* next = graphs[i + 1];
        // The pointer is captured by value because the hook runs after the loop variable is gone.
        // Play here is queued during the batch being applied and so lands in the next one.
        root.m_OnStateChanged = [next](int32_t state) {
            if (state == kPlayStatePlaying)
                next->Play();
        };
    }
    graphs[0]->Play();
    // Batch 1 plays graph 0, whose notification queues graph 1, and so on until batch 10 plays
    // graph 9 and queues graph 10. The call ends there, with the eleventh Play still waiting.
    GetDirectorManager().ProcessCommands();
    RecordingPlayable& last = static_cast<RecordingPlayable&>(*graphs[10]->GetPlayables().first()->GetOwner());
    EXPECT_TRUE(last.m_States.empty());
    RecordingPlayable& tenth = static_cast<RecordingPlayable&>(*graphs[9]->GetPlayables().first()->GetOwner());
    EXPECT_EQ(std::vector<int32_t>{kPlayStatePlaying}, tenth.m_States);
    GetDirectorManager().ProcessCommands();
    EXPECT_EQ(std::vector<int32_t>{kPlayStatePlaying}, last.m_States);
    EXPECT_EQ(graphs[10], GetDirectorManager().GetPlayingGraphs().last()->GetOwner());
}

// The source has to be of a kind the output accepts, and a refused one leaves the old source in
// place. Setting the current source again succeeds but leaves the mark as it is, here clear, so
// OnSourceChanged is not called for nothing.
TEST_F(DirectorTest, SettingTheSameSourceTwiceKeepsTheDirtyMark)
{
    PlayableGraph& graph = MakeGraph();
    Playable& root = MakePlayable(graph);
    root.m_Kind = kPlayableKindAnimation;
    CountingOutput& output = MakeCountingOutput(graph, root);
    EXPECT_TRUE(output.m_Dirty);
    graph.FlushDirtyOutputs();
    EXPECT_FALSE(output.m_Dirty);
    EXPECT_EQ(1, output.m_SourceChanges);
    EXPECT_TRUE(output.SetSourcePlayable(&root));
    EXPECT_FALSE(output.m_Dirty);
    Playable& other = MakePlayable(graph);
    other.m_Kind = 1;
    EXPECT_FALSE(output.SetSourcePlayable(&other));
    EXPECT_EQ(&root, output.GetSourcePlayable());
}

// Graphs are built, played and destroyed every frame: after the first frame the pools serve every
// record, handle node and connection record, and the director takes no new "Director" block.
TEST_F(DirectorTest, BuildingAndDestroyingGraphsEveryFrameAllocatesNothingAfterTheFirstFrame)
{
    DirectorManager& manager = GetDirectorManager();
    uint64_t afterFirstFrame = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        RunStep("EarlyUpdate/DirectorSampleTime");
        // These graphs are destroyed within the frame, so they are not registered with the
        // fixture.
        std::vector<HPlayableGraph> built;
        for (int g = 0; g < 500; ++g)
        {
            PlayableGraph* graph = manager.CreateGraph(nullptr);
            Playable* root = graph->CreatePlayable<Playable>(0, int32_t(kPlayableKindAny));
            for (int n = 0; n < 9; ++n)
                Playable::Connect(graph->CreatePlayable<Playable>(0, int32_t(kPlayableKindAny)), root, 0, -1);
            ScriptPlayableOutput::Create(*graph, nullptr)->SetSourcePlayable(root);
            graph->Play();
            built.push_back(graph->GetHandle());
        }
        RunStep("Update/DirectorUpdate");
        for (const HPlayableGraph& handle : built)
            manager.DestroyGraph(handle);
        // This step applies the queued destructions, which returns the records to the pools before
        // the next frame asks for them.
        RunStep("PostLateUpdate/DirectorLateUpdate");
        if (frame == 0)
            afterFirstFrame = manager.GetAllocationCount();
    }
    EXPECT_EQ(afterFirstFrame, manager.GetAllocationCount());
    // The list belongs to the shared manager, so this also relies on earlier tests having cleaned
    // up after themselves.
    EXPECT_TRUE(manager.GetPlayingGraphs().empty());
}

TEST_F(DirectorTest, TheDirectorFillsItsTenStepSlots)
{
    // The manager must exist before its slots are looked at, so the test does not depend on
    // another one having created it.
    GetDirectorManager();
    for (const char* name : {"EarlyUpdate/DirectorSampleTime",
                             "FixedUpdate/DirectorFixedSampleTime",
                             "FixedUpdate/DirectorFixedUpdate",
                             "FixedUpdate/DirectorFixedUpdatePostPhysics",
                             "Update/DirectorUpdate",
                             "PreLateUpdate/DirectorUpdateAnimationBegin",
                             "PreLateUpdate/DirectorUpdateAnimationEnd",
                             "PreLateUpdate/DirectorDeferredEvaluate",
                             "PostLateUpdate/DirectorLateUpdate",
                             "PostLateUpdate/DirectorRenderImage"})
        EXPECT_NE(nullptr, GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)]) << name;
}

// A paused node whose inputs settled is visited every frame while its inputs are left alone; any
// change inside the subtree has it walked again on the next frame, with the reaction a full walk
// gives.
TEST_F(DirectorTest, ASettledPausedSubtreeIsWalkedAgainAfterAnyChangeInIt)
{
    struct Case
    {
        const char* name;
        // The change acts between two passes. An ASSERT inside it ends just this callable, not the
        // test, so the frame and the check still run.
        std::function<void(PlayableGraph&, Playable& root, Playable& mid, RecordingPlayable& leaf, RecordingPlayable& grand)> change;
        std::function<void(Playable& root, RecordingPlayable& leaf, RecordingPlayable& grand)> check;
    };
    const std::vector<Case> cases = {
        {"grand delayed",
         [](PlayableGraph&, Playable&, Playable&, RecordingPlayable&, RecordingPlayable& grand) { grand.SetDelay(0.5); },
         [](Playable&, RecordingPlayable&, RecordingPlayable& grand) {
             // The 0 was reported while settling under the paused node; the 2 is the reaction to
             // the new delay.
             EXPECT_EQ(std::vector<int32_t>({0, 2}), grand.m_States);
         }},
        {"leaf playing",
         [](PlayableGraph&, Playable&, Playable&, RecordingPlayable& leaf, RecordingPlayable&) { leaf.Play(); },
         [](Playable&, RecordingPlayable& leaf, RecordingPlayable&) { EXPECT_EQ(std::vector<int32_t>({0}), leaf.m_States); }},
        {"grand paused",
         [](PlayableGraph&, Playable&, Playable&, RecordingPlayable&, RecordingPlayable& grand) { grand.Pause(); },
         [](Playable&, RecordingPlayable&, RecordingPlayable& grand) { EXPECT_EQ(std::vector<int32_t>({0}), grand.m_States); }},
        {"leaf reconnected under the playing root",
         [](PlayableGraph&, Playable& root, Playable& mid, RecordingPlayable& leaf, RecordingPlayable&) {
             Playable::DisconnectInput(&mid, 0);
             ASSERT_TRUE(Playable::Connect(&leaf, &root, 0, -1));
         },
         [](Playable&, RecordingPlayable& leaf, RecordingPlayable& grand) {
             EXPECT_EQ(std::vector<int32_t>({0, 1}), leaf.m_States);
             EXPECT_EQ(std::vector<int32_t>({0, 1}), grand.m_States);
             // One frame of 0.1: the time stood still under the paused node and starts to run in
             // the very frame after the move.
             EXPECT_DOUBLE_EQ(0.1, grand.m_Time);
         }},
        {"leaf destroyed, grand moved under the playing root",
         [](PlayableGraph& graph, Playable& root, Playable&, RecordingPlayable& leaf, RecordingPlayable& grand) {
             graph.DestroyPlayable(leaf.GetHandle());
             GetDirectorManager().ProcessCommands();
             // With leaf gone the output of grand is free again, as Connect requires.
             ASSERT_TRUE(Playable::Connect(&grand, &root, 0, -1));
         },
         [](Playable&, RecordingPlayable&, RecordingPlayable& grand) {
             EXPECT_EQ(std::vector<int32_t>({0, 1}), grand.m_States);
         }},
        {"grand given an input",
         [](PlayableGraph& graph, Playable&, Playable&, RecordingPlayable&, RecordingPlayable& grand) {
             ASSERT_TRUE(Playable::Connect(&MakePlayable(graph), &grand, 0, -1));
         },
         [](Playable& root, RecordingPlayable&, RecordingPlayable& grand) {
             const RecordingPlayable& added = static_cast<const RecordingPlayable&>(*grand.GetInput(0).source);
             EXPECT_EQ(std::vector<int32_t>({0}), added.m_States);
             // The new node carries the same frame stamp as the root, which proves that the walk
             // went through the paused node down to it in this frame.
             EXPECT_EQ(root.m_LastVisitedFrame, added.m_LastVisitedFrame);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayableGraph& graph = MakeGraph();
        RecordingPlayable& root = MakePlayable(graph);
        RecordingPlayable& mid = MakePlayable(graph);
        RecordingPlayable& leaf = MakePlayable(graph);
        RecordingPlayable& grand = MakePlayable(graph);
        ASSERT_TRUE(Playable::Connect(&mid, &root, 0, -1));
        ASSERT_TRUE(Playable::Connect(&leaf, &mid, 0, -1));
        ASSERT_TRUE(Playable::Connect(&grand, &leaf, 0, -1));
        mid.Pause();
        MakeOutput(graph, root);
        for (int frame = 0; frame < 3; ++frame)
            Prepare(graph, 0.1);
        // Settled: the paused node is visited, its inputs are not.
        EXPECT_EQ(graph.m_FrameId, mid.m_LastVisitedFrame);
        EXPECT_NE(graph.m_FrameId, leaf.m_LastVisitedFrame);
        // A single entry after three frames: the paused state is reported once and not repeated on
        // each visit.
        EXPECT_EQ(std::vector<int32_t>({0}), grand.m_States);
        c.change(graph, root, mid, leaf, grand);
        Prepare(graph, 0.1);
        c.check(root, leaf, grand);
    }
}

// A node reached from two places is never skipped: skipping one path would hand its visit, in
// another state, to the other.
TEST_F(DirectorTest, ANodeSharedWithAPlayingPathStaysPausedUnderItsPausedParent)
{
    PlayableGraph& graph = MakeGraph();
    RecordingPlayable& paused = MakePlayable(graph);
    RecordingPlayable& playing = MakePlayable(graph);
    RecordingPlayable& shared = MakePlayable(graph);
    paused.SetInputCount(1);
    ASSERT_TRUE(Playable::Connect(&shared, &paused, 0, 0));
    paused.Pause();
    MakeOutput(graph, paused);
    MakeOutput(graph, playing);
    for (int frame = 0; frame < 3; ++frame)
        Prepare(graph, 0.1);
    // Output 0 is taken and would be refused, so an empty second output is appended for the link
    // to the playing node.
    shared.m_Connections->m_Outputs.push_back(nullptr);
    ASSERT_TRUE(Playable::Connect(&shared, &playing, 1, -1));
    for (int frame = 0; frame < 3; ++frame)
        Prepare(graph, 0.1);
    EXPECT_EQ(std::vector<int32_t>({0}), shared.m_States);
    EXPECT_EQ(0.0, shared.m_Time);
}

// A playing graph whose playables are all paused and settled is left out of its stage's prepare
// passes (its outputs are still processed and its last delta still follows the clock); any change
// in it has it prepared again on the next frame, with the reaction a pass gives.
TEST_F(DirectorTest, ASettledPausedGraphIsLeftOutOfItsStageUntilAnythingInItChanges)
{
    struct Case
    {
        const char* name;
        std::function<void(PlayableGraph&, CountingOutput&, RecordingPlayable& root, RecordingPlayable& input)> change;
        // May be empty when being visited again is all there is to see. The check of a case that
        // destroys a node must not use that node, because the frame in between applies the
        // destruction.
        std::function<void(CountingOutput&, RecordingPlayable& root, RecordingPlayable& input)> check;
    };
    const std::vector<Case> cases = {
        {"root played",
         [](PlayableGraph&, CountingOutput&, RecordingPlayable& root, RecordingPlayable&) { root.Play(); },
         [](CountingOutput&, RecordingPlayable& root, RecordingPlayable& input) {
             EXPECT_EQ(std::vector<int32_t>({0, 1}), root.m_States);
             // A single prepare: the root was paused from the start, so none of the earlier frames
             // prepared it.
             EXPECT_EQ(1, root.m_Prepared);
             EXPECT_EQ(std::vector<int32_t>({0, 1}), input.m_States);
         }},
        {"root delayed",
         [](PlayableGraph&, CountingOutput&, RecordingPlayable& root, RecordingPlayable&) { root.SetDelay(1.0); },
         [](CountingOutput&, RecordingPlayable& root, RecordingPlayable&) {
             EXPECT_EQ(std::vector<int32_t>({0, 2}), root.m_States);
         }},
        {"input's time set", [](PlayableGraph&, CountingOutput&, RecordingPlayable&, RecordingPlayable& input) { input.SetTime(0.5); }, nullptr},
        {"input weight changed",
         [](PlayableGraph&, CountingOutput&, RecordingPlayable& root, RecordingPlayable&) { root.SetInputWeight(0, 0.5f); },
         nullptr},
        {"input connected",
         [](PlayableGraph& graph, CountingOutput&, RecordingPlayable&, RecordingPlayable& input) {
             ASSERT_TRUE(Playable::Connect(&MakePlayable(graph), &input, 0, -1));
         },
         [](CountingOutput&, RecordingPlayable&, RecordingPlayable& input) {
             EXPECT_EQ(std::vector<int32_t>({0}), static_cast<const RecordingPlayable&>(*input.GetInput(0).source).m_States);
         }},
        {"input destroyed",
         [](PlayableGraph& graph, CountingOutput&, RecordingPlayable&, RecordingPlayable& input) { graph.DestroyPlayable(input.GetHandle()); },
         [](CountingOutput&, RecordingPlayable& root, RecordingPlayable&) { EXPECT_EQ(nullptr, root.GetInput(0).source); }},
        {"output given a playing source",
         [](PlayableGraph& graph, CountingOutput& output, RecordingPlayable&, RecordingPlayable&) { output.SetSourcePlayable(&MakePlayable(graph)); },
         [](CountingOutput& output, RecordingPlayable&, RecordingPlayable&) {
             // The first change is the source given on creation, the second the one made by this
             // case.
             EXPECT_EQ(2, output.m_SourceChanges);
             EXPECT_EQ(1, static_cast<const RecordingPlayable&>(*output.GetSourcePlayable()).m_Prepared);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayableGraph& graph = MakeGraph();
        RecordingPlayable& root = MakePlayable(graph);
        RecordingPlayable& input = MakePlayable(graph);
        ASSERT_TRUE(Playable::Connect(&input, &root, 0, -1));
        root.Pause();
        CountingOutput& output = MakeCountingOutput(graph, root);
        graph.Play();
        for (int frame = 0; frame < 3; ++frame)
            RunFrame();
        // Settled: left out of the pass, while its output is processed and its delta kept.
        graph.m_LastDeltaTime = -1.0;
        const int processed = CountingOutput::s_Processed;
        RunFrame();
        EXPECT_TRUE(graph.IsSettledForFrame());
        // The stamp of the root has fallen behind the graph's frame id, so the walk did not reach
        // it in this frame.
        EXPECT_NE(graph.m_FrameId, root.m_LastVisitedFrame);
        EXPECT_EQ(processed + 1, CountingOutput::s_Processed);
        EXPECT_EQ(GetDirectorManager().GetFrameClock().SelectDelta(graph.m_UpdateMode), graph.m_LastDeltaTime);
        EXPECT_EQ(std::vector<int32_t>({0}), root.m_States);
        EXPECT_EQ(1, output.m_SourceChanges);

        c.change(graph, output, root, input);
        RunFrame();
        // The source is read from the output because one case replaces it; the old root would not
        // be visited there.
        EXPECT_EQ(graph.m_FrameId, output.GetSourcePlayable()->m_LastVisitedFrame);
        if (c.check)
            c.check(output, root, input);
        // Destroyed at once instead of at teardown: RunFrame runs all playing graphs, so a graph
        // left over from this case would add its own output to the counter and break the
        // comparison in the next one.
        GetDirectorManager().DestroyGraph(graph.GetHandle());
        GetDirectorManager().ProcessCommands();
    }
}
