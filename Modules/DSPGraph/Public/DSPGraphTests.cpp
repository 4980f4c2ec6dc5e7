// The receiving side of audio graphs driven by a fixture that records command blocks as the
// script side would: nodes, ports and connections with their refusals, parameter and attenuation
// keys, sample providers, clears, the event drain and node disposal; the output hook table and the
// graph factory's shutdown.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Modules/DSPGraph/Public/AudioOutputHookManager.h"
#include "Modules/DSPGraph/Public/DSPGraph.h"
#include "Modules/DSPGraph/Public/DSPGraphFactory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobReflectionData.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Reduces a capture to its message texts in logged order, so that one comparison checks the
// wording, the count and the order together.
std::vector<std::string> Messages(const ScopedLogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// A job entry that records its calls; the add entry of output jobs also leaves one allocation.
int s_UpdateCalls = 0;
// The counters are static and shared by the tests in this file, so a test that expects an exact
// count sets its counter to 0 right before the step it measures.
int s_DisposeCalls = 0;
int s_AddedCalls = 0;
void UpdateEntry(void*, void*, void*, void*, void*, int32_t)
{
    ++s_UpdateCalls;
}
void DisposeEntry(void*, void*, void*, void*, int32_t)
{
    ++s_DisposeCalls;
}
// Links a new record at the head of the calling thread's current allocation list and never frees
// it. Whoever made that list current must therefore find one record per call, which the output
// hook tests expect to see reported as one leaked allocation per job.
void LeakyAddedEntry(void*, void* context, void*, void*, int32_t)
{
    ++s_AddedCalls;
    EXPECT_NE(nullptr, context);
    DSPAllocationRecord* record = static_cast<DSPAllocationRecord*>(VZ_MALLOC(kMemAudio, sizeof(DSPAllocationRecord)));
    record->next = CurrentDSPAllocationList();
    CurrentDSPAllocationList() = record;
}

// One static object serves every command, so its address is the same wherever this job is named.
// Tests get a mismatch by passing null or another JobReflectionData instead.
JobReflectionData& TestJob()
{
    static JobReflectionData reflection = [] {
        JobReflectionData made;
        // The slots hold plain void pointers, so the compiler can't compare these signatures with
        // those the callers use. Changing an entry's parameters here means checking the calling
        // side by hand.
        made.zizuzFunctions[0] = reinterpret_cast<void*>(&UpdateEntry);
        made.zizuzFunctions[2] = reinterpret_cast<void*>(&DisposeEntry);
        made.zizuzFunctions[3] = reinterpret_cast<void*>(&DisposeEntry);
        made.zizuzFunctions[4] = reinterpret_cast<void*>(&LeakyAddedEntry);
        return made;
    }();
    return reflection;
}

class DSPGraphTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The switch is global to the process, so its old value is kept here and put back in
        // TearDown for the suites that run afterwards.
        m_WasCompiled = AreZizuzCompiledJobsEnabled();
        SetZizuzCompiledJobsEnabled(true);
        m_GraphHandle = GetDSPGraphFactory().CreateGraph();
        m_Graph = GetDSPGraphFactory().GetGraph(m_GraphHandle);
        // The root is the first node created and takes index 0, so the nodes a test makes start at
        // index 1. It needs m_Graph, hence its place at the end.
        m_Root = Node({}, {});
    }
    void TearDown() override
    {
        // The recording side gives back the handles no graph object took: those of refused
        // connections (still free and of their issued version) and the update requests.
        for (DSPHandle& connection : m_Connections)
            if (connection.IsValid() && connection.Index() == -1)
                m_Graph->ReleaseHandle(connection);
        // Requests are given back whatever their state, including one that a test has invalidated
        // by hand, and before the graph goes, because m_Graph is unusable once DestroyGraph has
        // run.
        for (DSPHandle& request : m_Requests)
            m_Graph->ReleaseHandle(request);
        // The nodes a test leaves are cleared with the graph (and reported).
        ScopedLogCapture log;
        GetDSPGraphFactory().DestroyGraph(m_GraphHandle);
        SetZizuzCompiledJobsEnabled(m_WasCompiled);
    }

    // One block of commands, executed as the mixing thread would.
    template<typename Payload>
    void Add(DSPHandle& block, int32_t type, const Payload& payload)
    {
        AtomicNode* message = m_Graph->NewMessage();
        DSPGraph::PayloadOf<Payload>(message) = payload;
        m_Graph->AddCommand(block, type, message);
    }
    // Records one command in a block of its own and runs it before returning. A test can therefore
    // read the result from the graph on its next line, and two Send calls run in the order they
    // are written.
    template<typename Payload>
    void Send(int32_t type, const Payload& payload)
    {
        DSPHandle block = m_Graph->BeginBlock();
        Add(block, type, payload);
        m_Graph->CompleteBlock(block);
        m_Graph->ExecuteBlocks();
    }
    void SendBare(int32_t type)
    {
        DSPHandle block = m_Graph->BeginBlock();
        m_Graph->AddCommand(block, type, nullptr);
        m_Graph->CompleteBlock(block);
        m_Graph->ExecuteBlocks();
    }
    DSPCreateNodeCommand Creation(const DSPHandle& node)
    {
        // The command stores pointers to these arrays, and a block may run long after this method
        // has returned. Static storage keeps the pointers good until then. Parameter 0 starts at
        // 0.25, and provider slot 0 is an array of 2 entries.
        static const DSPParameterDescription kParameters[] = {{0.0f, 1.0f, 0.25f}};
        static const DSPProviderDescription kProviders[] = {{true, 2}, {false, 0}};
        return DSPCreateNodeCommand{node, &TestJob(), nullptr, kParameters, 1, kProviders, 2, nullptr};
    }
    // A node with ports of the given channel counts (format 0).
    DSPHandle Node(std::initializer_list<int32_t> inputs, std::initializer_list<int32_t> outputs)
    {
        // The handle is issued on the recording side with id -1 and gets its index only when the
        // creation command runs. Ports are added afterwards, one command each, so port numbers
        // follow the order of the initializer lists.
        const DSPHandle node = m_Graph->IssueHandle();
        Send(kDSPCreateNode, Creation(node));
        for (int32_t channels : inputs)
            Send(kDSPAddPort, DSPAddPortCommand{node, {channels, 0}, true});
        for (int32_t channels : outputs)
            Send(kDSPAddPort, DSPAddPortCommand{node, {channels, 0}, false});
        return node;
    }
    DSPHandle Connect(const DSPHandle& from, const DSPHandle& to) { return Connect(from, 0, to, 0); }
    DSPHandle Connect(const DSPHandle& from, int32_t output, const DSPHandle& to, int32_t input)
    {
        const DSPHandle connection = m_Graph->IssueHandle();
        // Each handle is remembered whether or not the connection is accepted. TearDown tells the
        // refused ones by their id, which is still -1.
        m_Connections.push_back(connection);
        Send(kDSPConnect, DSPConnectCommand{connection, from, output, to, input});
        return connection;
    }
    DSPHandle Request()
    {
        m_Requests.push_back(m_Graph->CreateUpdateRequest(nullptr));
        // The caller gets a copy of the handle, while the one in m_Requests stays behind for
        // TearDown to give back.
        return m_Requests.back();
    }
    // The handle must belong to a live node: with an id of -1 the cast would give a huge index.
    // Fetch the node again after creating others instead of keeping the reference, since the node
    // array grows.
    const DSPNode& NodeOf(const DSPHandle& handle) const { return m_Graph->GetNodes()[size_t(handle.Index())]; }
    // Returns a copy, so call it again after each command; an earlier result doesn't show later
    // changes.
    DSPParameter Parameter(const DSPHandle& node) const { return NodeOf(node).parameters[0]; }

    bool m_WasCompiled = false;
    std::vector<DSPHandle> m_Connections;
    std::vector<DSPHandle> m_Requests;
    DSPHandle m_GraphHandle;
    DSPGraph* m_Graph = nullptr;
    DSPHandle m_Root;
};

const char kCycle[] = "Trying to connect two nodes that would result in a DSP cycle, aborting!";
}

TEST_F(DSPGraphTest, ConnectionsThatCloseACycleAreRefused)
{
    const DSPHandle a = Node({2}, {2}), b = Node({2}, {2}), c = Node({2}, {2});
    ScopedLogCapture log;
    // A node joined to itself is the shortest cycle, and it is refused with the same message as
    // the longer ones.
    const DSPHandle self = Connect(a, a);
    EXPECT_EQ(-1, self.node->id) << "no connection took the handle";
    const DSPHandle ab = Connect(a, b), bc = Connect(b, c);
    EXPECT_EQ(std::vector<std::string>{kCycle}, Messages(log));
    // With a->b and b->c in place, c->a would close a loop of three nodes and c->b one of two.
    // Both are refused, which brings the count of messages to three.
    Connect(c, a);
    Connect(c, b);
    EXPECT_EQ((std::vector<std::string>{kCycle, kCycle, kCycle}), Messages(log));
    // A second path from a to c runs in the same direction as a->b->c, so it closes no loop and is
    // accepted without a fourth message.
    const DSPHandle ac = Connect(a, c);
    EXPECT_EQ(3u, log.GetEntries().size());
    EXPECT_EQ(c.Index(), m_Graph->GetConnections()[size_t(ac.Index())].destination);
    EXPECT_EQ(ac.Index(), NodeOf(a).firstOutput) << "the newest connection heads the source's list";
    // Both lists are linked through array indices: a's outputs now read ac, then ab, and c's
    // inputs read ac, then bc. A new connection goes to the head of each list.
    EXPECT_EQ(ab.Index(), m_Graph->GetConnections()[size_t(ac.Index())].nextOutput);
    EXPECT_EQ(ac.Index(), NodeOf(c).firstInput);
    EXPECT_EQ(bc.Index(), m_Graph->GetConnections()[size_t(ac.Index())].nextInput);
    EXPECT_FALSE(m_Graph->HasExecutionOrder());
}

TEST_F(DSPGraphTest, ARepeatedConnectionIsRefusedEvenWithItsAttenuationChanged)
{
    const DSPHandle a = Node({}, {2}), b = Node({2}, {});
    const DSPHandle first = Connect(a, b);
    // The attenuation is changed first to show that a connection is recognized by its nodes and
    // ports, not by its settings.
    DSPSetAttenuationCommand attenuation = {first, {0.5f, 0.5f, 0.5f, 0.5f}, 0};
    Send(kDSPSetAttenuation, attenuation);
    EXPECT_EQ(0.5f, m_Graph->GetConnections()[size_t(first.Index())].attenuation[3]);
    ScopedLogCapture log;
    Connect(a, b);
    EXPECT_EQ(std::vector<std::string>{"Trying to make DSPNode connection that already exists, aborting!"}, Messages(log));
}

TEST_F(DSPGraphTest, PortsAndHandlesAreCheckedBeforeConnecting)
{
    const DSPHandle stereoOut = Node({}, {2}), monoIn = Node({1}, {});
    ScopedLogCapture log;
    Connect(stereoOut, monoIn);
    Connect(stereoOut, 1, monoIn, 0);
    Connect(stereoOut, 0, monoIn, 3);
    // The three connections before this were refused, so there is nothing between the two ports to
    // disconnect, and the command reports that too.
    Send(kDSPDisconnectNodes, DSPDisconnectNodesCommand{stereoOut, 0, monoIn, 0});
    const std::string incompatible =
        "Trying to connect incompatible DSP ports together, aborting!\n\nInput: 1 channel, format=0.\nOutput: 2 channels, format=0.\n";
    EXPECT_EQ((std::vector<std::string>{incompatible,
                                        "Invalid output port 1 on node " + std::to_string(stereoOut.Index()),
                                        "Invalid input port 3 on node " + std::to_string(monoIn.Index()),
                                        "DisconnectNodes failed to do disconnection"}),
              Messages(log));
}

TEST_F(DSPGraphTest, DisconnectingUnlinksBothListsAndReleasesTheHandle)
{
    const DSPHandle a = Node({}, {2}), b = Node({2}, {});
    const DSPHandle connection = Connect(a, b);
    ASSERT_TRUE(connection.IsValid());
    Send(kDSPDisconnect, DSPDisconnectCommand{connection});
    // The local copy turns invalid because releasing raises the version in the shared handle node.
    // No copy has to be found and updated.
    EXPECT_FALSE(connection.IsValid());
    EXPECT_EQ(-1, NodeOf(a).firstOutput);
    EXPECT_EQ(-1, NodeOf(b).firstInput);
    // The same nodes connect again; disconnecting by nodes works too.
    Connect(a, b);
    ScopedLogCapture log;
    Send(kDSPDisconnectNodes, DSPDisconnectNodesCommand{a, 0, b, 0});
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_EQ(-1, NodeOf(a).firstOutput);
}

TEST_F(DSPGraphTest, ParameterKeysAreScheduledInStrictlyIncreasingClockOrder)
{
    const DSPHandle node = Node({}, {});
    EXPECT_EQ(0.25f, Parameter(node).value[0]) << "the description's default";
    ScopedLogCapture log;
    Send(kDSPAddParameterKey, DSPAddParameterKeyCommand{node, &TestJob(), 0, 100, 0.5f, false});
    // Clock 100 is already taken by the previous key, and an equal clock is refused just like an
    // earlier one. Clock 200 below is accepted.
    Send(kDSPAddParameterKey, DSPAddParameterKeyCommand{node, &TestJob(), 0, 100, 0.75f, false});
    EXPECT_EQ(std::vector<std::string>{"Adding non-consecutive change key to parameter, aborting."}, Messages(log));
    // The command carries 0.9, but its last argument marks a sustain key, so the value is ignored
    // and the 0.5 of the key at 100 is stored again.
    Send(kDSPAddParameterKey, DSPAddParameterKeyCommand{node, &TestJob(), 0, 200, 0.9f, true});
    dynamic_array<DSPParameterKey> keys = m_Graph->KeysFrom(Parameter(node).firstKey);
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ(0.5f, keys[1].value[0]) << "a sustain key repeats the last key";

    m_Graph->SetDSPClock(1000);
    // The clock stands at 1000, so 999 is already past. The key is refused for that reason,
    // although it does come after the last key at 200.
    Send(kDSPAddParameterKey, DSPAddParameterKeyCommand{node, &TestJob(), 0, 999, 0.5f, false});
    EXPECT_EQ("Scheduling float key for DSP clock in the past", Messages(log).back());
    // A length of 1 at clock 1000 puts the key on clock 1000, not 1001. The command holds a single
    // float, and reading element 2 shows that it reaches more than the first element of the value.
    Send(kDSPSetParameter, DSPSetParameterCommand{node, &TestJob(), 0, 0.6f, 1});
    keys = m_Graph->KeysFrom(Parameter(node).firstKey);
    ASSERT_EQ(1u, keys.size()) << "setting drops the pending keys";
    EXPECT_EQ(1000u, keys[0].clock);
    EXPECT_EQ(0.6f, keys[0].value[2]);
    EXPECT_EQ(0.25f, Parameter(node).value[0]) << "reached at the key";
    // The current value again with a length: keys dropped, none added.
    Send(kDSPSetParameter, DSPSetParameterCommand{node, &TestJob(), 0, 0.25f, 64});
    EXPECT_EQ(-1, Parameter(node).firstKey);
    // A length of 0 changes the value at once and leaves no key behind.
    Send(kDSPSetParameter, DSPSetParameterCommand{node, &TestJob(), 0, 0.8f, 0});
    EXPECT_EQ(0.8f, Parameter(node).value[1]);
    // The command must name the job the node was created with. A null job doesn't match, so the
    // parameter stays as it was and the message is logged.
    Send(kDSPSetParameter, DSPSetParameterCommand{node, nullptr, 0, 0.1f, 0});
    EXPECT_EQ("Using incorrect DSPNode for given IAudioJob implementation.", Messages(log).back());
}

TEST_F(DSPGraphTest, ASustainKeyWithoutKeysRepeatsTheCurrentValue)
{
    const DSPHandle node = Node({}, {});
    // With no earlier key to repeat, the sustain key takes the parameter's present value, 0.25,
    // and not the 0.9 of the command.
    Send(kDSPAddParameterKey, DSPAddParameterKeyCommand{node, &TestJob(), 0, 10, 0.9f, true});
    const dynamic_array<DSPParameterKey> keys = m_Graph->KeysFrom(Parameter(node).firstKey);
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ(0.25f, keys[0].value[0]);
}

TEST_F(DSPGraphTest, TheNodeArrayAndTheKeyPoolGrowInFixedSteps)
{
    // The root already holds one of the 64 entries, so 63 more nodes fill the array exactly. The
    // next one gets index 64 and makes the array grow to 128.
    for (int i = 1; i < 64; ++i)
        Node({}, {});
    EXPECT_EQ(64u, m_Graph->GetNodes().size());
    const DSPHandle last = Node({}, {});
    EXPECT_EQ(64, last.Index());
    EXPECT_EQ(128u, m_Graph->GetNodes().size());
    // The keys have rising clocks from 1 to 128, as the order rule demands, and fill the pool
    // exactly. The 129th key makes it grow to 256.
    for (uint64_t clock = 1; clock <= 128; ++clock)
        Send(kDSPAddParameterKey, DSPAddParameterKeyCommand{last, &TestJob(), 0, clock, 0.5f, false});
    EXPECT_EQ(128u, m_Graph->GetKeyPool().size());
    Send(kDSPAddParameterKey, DSPAddParameterKeyCommand{last, &TestJob(), 0, 129, 0.5f, false});
    EXPECT_EQ(256u, m_Graph->GetKeyPool().size());
}

TEST_F(DSPGraphTest, ProviderListsRefuseIndicesOutsideThem)
{
    const DSPHandle node = Node({}, {});
    const uint32_t id = CreateSampleProvider(2, 48000);
    AudioSampleProviderHandle provider;
    AcquireSampleProvider(id, provider);
    auto command = [&](int32_t item, bool insert) {
        // Each command takes a reference of its own along, whether it is accepted or refused, so
        // the test's handle still holds the provider at the end.
        provider->AddReference(); // the payload's own reference
        return DSPSetSampleProviderCommand{node, provider.Get(), 0, item, insert, true};
    };
    ScopedLogCapture log;
    // Slot 0 has 2 entries, so the valid indices are 0 and 1. Index 2 is refused for setting and
    // for inserting alike, which means that appending needs -1.
    Send(kDSPSetSampleProvider, command(2, false));
    Send(kDSPSetSampleProvider, command(2, true));
    EXPECT_EQ(
        (std::vector<std::string>{"Trying to set provider at index 2 in array of size 2", "Trying to insert provider at index 2 in array of size 2"}),
        Messages(log));
    EXPECT_FALSE(m_Graph->HasRegisteredProvider(id));
    // Cleared first, so that the flag found set further down can only come from the graph taking
    // the provider.
    provider->SetAcceptingInput(false);
    Send(kDSPSetSampleProvider, command(-1, true));
    ASSERT_EQ(3u, NodeOf(node).providers[0].size());
    EXPECT_EQ(provider.Get(), NodeOf(node).providers[0][2]);
    EXPECT_TRUE(provider->IsAcceptingInput()) << "marked as used by a graph";
    EXPECT_TRUE(m_Graph->HasRegisteredProvider(id));
    // The same provider now sits in entries 0 and 2, so the removal below has to let go of two
    // uses before the registration may end.
    Send(kDSPSetSampleProvider, command(0, false));
    EXPECT_EQ(provider.Get(), NodeOf(node).providers[0][0]);

    // Removing all lets go of the registration, the mark and the references.
    Send(kDSPRemoveSampleProvider, DSPRemoveSampleProviderCommand{node, 0, -1});
    EXPECT_EQ(0u, NodeOf(node).providers[0].size());
    EXPECT_FALSE(m_Graph->HasRegisteredProvider(id));
    EXPECT_FALSE(SampleProviderExists(id)) << "the registry drops a registered ID with it";
    EXPECT_FALSE(provider->IsAcceptingInput());
}

TEST_F(DSPGraphTest, ClearingDestroysEveryNodeButTheRoot)
{
    ScopedLogCapture log;
    SendBare(kDSPClear);
    EXPECT_TRUE(log.GetEntries().empty()) << "a graph of only the root";
    const DSPHandle a = Node({}, {2}), b = Node({2}, {});
    Connect(a, b);
    SendBare(kDSPClear);
    // Only a and b are counted: the root survives a clear, and the connection between them isn't a
    // node.
    EXPECT_EQ(std::vector<std::string>{"Destroyed 2 DSPNodes that were not cleaned up. Memory leak may result."}, Messages(log));
    EXPECT_FALSE(a.IsValid());
    EXPECT_TRUE(m_Root.IsValid());
    m_Graph->DrainEvents(false);
    EXPECT_EQ(0, s_DisposeCalls) << "cleared nodes are not disposed";
}

TEST_F(DSPGraphTest, DrainingWhileClearingIgnoresNodeAndUpdateEvents)
{
    const DSPHandle node = Node({}, {});
    m_Graph->AddNodeEventHandler(7, nullptr);
    m_Graph->PostNodeEvent(node, 7, nullptr);
    m_Graph->PostNodeEvent(node, 7, nullptr);
    const DSPHandle request = Request();
    void* update = VZ_MALLOC(kMemNativeArray, 16);
    s_UpdateCalls = 0;
    // The update itself runs while the block executes, so the counter is already 1 before any
    // drain. What waits for the drain is the event that reports it as done.
    Send(kDSPUpdateNodeJob, DSPUpdateNodeJobCommand{node, request, JobFence(), update, &TestJob(), &TestJob()});
    EXPECT_EQ(1, s_UpdateCalls);
    ScopedLogCapture log;
    m_Graph->DrainEvents(true);
    // The three events are the two posted with id 7 and the one left by the update. The request is
    // completed all the same, with its data and without a failure.
    EXPECT_EQ(std::vector<std::string>{"DSPGraph ignored 3 node events while clearing."}, Messages(log));
    const DSPNodeUpdateRequest* done = m_Graph->GetUpdateRequest(request);
    ASSERT_NE(nullptr, done);
    EXPECT_EQ(update, done->updateData);
    EXPECT_FALSE(done->failed);
}

TEST_F(DSPGraphTest, AnUpdateForAnotherJobFailsAndAReleasedRequestFreesItsData)
{
    const DSPHandle node = Node({}, {});
    // A second, empty reflection record stands for a job type that differs from the node's own.
    JobReflectionData other;
    const DSPHandle request = Request();
    ScopedLogCapture log;
    Send(kDSPUpdateNodeJob, DSPUpdateNodeJobCommand{node, request, JobFence(), nullptr, &TestJob(), &other});
    EXPECT_EQ(std::vector<std::string>{"DSPNode passed to UpdateAudioJob does not match generic signature of method"}, Messages(log));
    m_Graph->DrainEvents(false);
    EXPECT_TRUE(m_Graph->GetUpdateRequest(request)->failed);

    Send(kDSPUpdateNodeJob, DSPUpdateNodeJobCommand{node, request, JobFence(), VZ_MALLOC(kMemNativeArray, 16), &TestJob(), &TestJob()});
    // Acts as a script that gives up its request while the update is still on its way. The version
    // no longer matches, so the drain finds no request to complete.
    InvalidateDSPHandleNode(*request.node);
    m_Graph->DrainEvents(false);
    EXPECT_EQ(1u, log.GetEntries().size()) << "freed without a callback or a message";
}

TEST_F(DSPGraphTest, ADestroyedNodeIsDisposedAndItsLeftoverAllocationsReported)
{
    DSPHandle node = m_Graph->IssueHandle();
    DSPCreateNodeCommand creation = Creation(node);
    creation.jobData = VZ_MALLOC(kMemAudio, 32);
    // Two records are chained by hand as if the job had made two allocations and freed neither,
    // which gives the count of 2 in the message.
    DSPAllocationRecord* second = static_cast<DSPAllocationRecord*>(VZ_MALLOC(kMemAudio, sizeof(DSPAllocationRecord)));
    second->next = nullptr;
    creation.allocations = static_cast<DSPAllocationRecord*>(VZ_MALLOC(kMemAudio, sizeof(DSPAllocationRecord)));
    creation.allocations->next = second;
    Send(kDSPCreateNode, creation);
    ScopedLogCapture log;
    Send(kDSPDestroyNode, DSPNodeCommand{node});
    EXPECT_FALSE(node.IsValid());
    // The counter is reset after the destroy command and before the drain, so the 1 below shows
    // that the dispose entry runs in the drain.
    s_DisposeCalls = 0;
    m_Graph->DrainEvents(false);
    EXPECT_EQ(1, s_DisposeCalls);
    EXPECT_EQ(std::vector<std::string>{"2 leaked DSP node allocations"}, Messages(log));
    Send(kDSPDestroyNode, DSPNodeCommand{node});
    EXPECT_EQ("Invalid DSP node handle when trying to destroy it", Messages(log).back());
}

TEST_F(DSPGraphTest, BlocksOfAnySizeTravelAndRunInOrder)
{
    // A block without a single command must pass through the queue and leave the graph ready for
    // the next one.
    DSPHandle empty = m_Graph->BeginBlock();
    m_Graph->CompleteBlock(empty);
    m_Graph->ExecuteBlocks();
    DSPHandle block = m_Graph->BeginBlock();
    std::vector<DSPHandle> nodes;
    for (int i = 0; i < 9; ++i)
    {
        nodes.push_back(m_Graph->IssueHandle());
        Add(block, kDSPCreateNode, Creation(nodes.back()));
    }
    m_Graph->AddCommand(block, 12, nullptr);
    m_Graph->CompleteBlock(block);
    EXPECT_FALSE(nodes[0].node->id >= 1) << "nothing runs before the mixing side executes";
    m_Graph->ExecuteBlocks();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i + 1, nodes[size_t(i)].Index());
}

// ---- Output hooks and the factory ---------------------------------------------------------------

namespace
{
class AudioOutputHookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_WasCompiled = AreZizuzCompiledJobsEnabled();
        SetZizuzCompiledJobsEnabled(true);
    }
    void TearDown() override
    {
        // Removes the jobs a test left while compiled jobs are still switched on; the old setting
        // comes back only after that.
        m_Hooks.Flush();
        SetZizuzCompiledJobsEnabled(m_WasCompiled);
    }
    DSPHandle Add()
    {
        const DSPHandle job = m_Hooks.PostAddJob(&TestJob(), VZ_MALLOC(kMemAudio, 8));
        m_Hooks.ApplyCommands();
        return job;
    }

    bool m_WasCompiled = false;
    AudioOutputHookManager m_Hooks;
};
}

TEST_F(AudioOutputHookTest, JobsTakeTheHighestFreeSlotAndTheTableGrowsByFour)
{
    ScopedLogCapture log;
    std::vector<int32_t> slots;
    for (int i = 0; i < 5; ++i)
        slots.push_back(Add().Index());
    // The first job makes the empty table grow to 4 and takes the first new slot, 0. The next
    // three take the highest free one, 3, 2 and 1. The fifth finds no free slot, so the table
    // grows to 8 and it gets 4.
    EXPECT_EQ((std::vector<int32_t>{0, 3, 2, 1, 4}), slots);
    EXPECT_EQ(8u, m_Hooks.GetSlots().size());
    m_Hooks.Flush();
    for (const AudioOutputHookManager::Slot& slot : m_Hooks.GetSlots())
        EXPECT_EQ(nullptr, slot.reflection);
    // Each job's add entry left one allocation behind.
    EXPECT_EQ(std::vector<std::string>(5, "1 leaked output job allocations"), Messages(log));
}

TEST_F(AudioOutputHookTest, RemovingAJobTwiceIsReported)
{
    const DSPHandle job = Add();
    m_Hooks.PostRemoveJob(job);
    // Both removals are queued while the handle is still valid. The first one invalidates it when
    // applied, so only the second is reported.
    m_Hooks.PostRemoveJob(job);
    ScopedLogCapture log;
    m_Hooks.ApplyCommands();
    EXPECT_EQ(std::vector<std::string>{"Invalid handle passed to AudioOutputHookManager::RemoveJobInternal"}, Messages(log));
    s_DisposeCalls = 0;
    // Applying a removal only takes the job out of the table; its dispose entry runs here, once
    // despite the two requests.
    m_Hooks.FreeRemovedJobs();
    EXPECT_EQ(1, s_DisposeCalls);
}

TEST_F(AudioOutputHookTest, AnUnknownCommandIsReportedAndTheQueueDrains)
{
    m_Hooks.PostCommand(7, nullptr);
    const DSPHandle job = m_Hooks.PostAddJob(&TestJob(), VZ_MALLOC(kMemAudio, 8));
    ScopedLogCapture log;
    m_Hooks.ApplyCommands();
    EXPECT_EQ(std::vector<std::string>{"Unknown job command 7"}, Messages(log));
    // The bad command is skipped and the add job queued behind it still gets slot 0.
    EXPECT_EQ(0, job.Index());
    DSPHandle forged = job;
    // Same handle node but a version it was not issued with, so the handle counts as invalid
    // although the node is in use.
    forged.version += 1;
    m_Hooks.AddJobInternal(forged, &TestJob(), nullptr);
    EXPECT_EQ("Invalid handle passed to AudioOutputHookManager::AddJobInternal", Messages(log).back());
}

TEST(DSPGraphFactory, ShutdownWithGraphsAliveDestroysThemAndComplainsOnce)
{
    DSPGraphFactory factory(kMemAudio);
    factory.CreateGraph();
    factory.CreateGraph();
    EXPECT_EQ(2u, factory.GetGraphCount());
    ScopedLogCapture log;
    factory.Shutdown();
    EXPECT_EQ(std::vector<std::string>{"One or more DSPGraph's still exists on shutdown, destroy all graphs before program shutdown"}, Messages(log));
    EXPECT_EQ(0u, factory.GetGraphCount());
    // The graphs' handles are not read afterwards: their nodes went with the factory's free list.
}

TEST(DSPGraphFactory, GraphsReuseFreedEntries)
{
    DSPGraphFactory factory(kMemAudio);
    const DSPHandle first = factory.CreateGraph();
    const DSPHandle second = factory.CreateGraph();
    factory.DestroyGraph(first);
    const DSPHandle third = factory.CreateGraph();
    // The entry freed by the first graph is taken again, so the third graph gets index 0 and the
    // second keeps index 1.
    EXPECT_EQ(0, third.Index());
    EXPECT_EQ(1, second.Index());
    factory.DestroyGraph(third);
    factory.DestroyGraph(second);
    ScopedLogCapture log;
    factory.Shutdown();
    EXPECT_TRUE(log.GetEntries().empty());
}
