#pragma once
// The receiving side of an audio graph. The main thread records commands into command blocks and
// posts each finished block on a lock-free queue; the mixing thread executes the blocks in order
// against the graph's nodes, connections, parameter keys and sample providers, and posts events
// back on a second queue; the main thread drains those events (job dispose code, script callbacks,
// leak checks). Graphs cannot be built from script here: the recording side is this class's
// BeginBlock / NewMessage / AddCommand / CompleteBlock with the payload records below.
#include <cstdint>
#include <map>
#include "Modules/DSPGraph/Public/DSPHandles.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Core/Containers/hash_set.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

struct JobReflectionData;
class AudioSampleProvider;

// A message: a queue node whose first payload word is a 128-byte buffer (16-byte aligned).
constexpr size_t kDSPMessageSize = 128;

enum DSPCommandType : int32_t
{
    kDSPCreateNode = 0,
    kDSPSetParameter = 1,
    kDSPAddParameterKey = 2,
    kDSPUpdateNodeJob = 3,
    kDSPConnect = 4,
    kDSPDisconnect = 5,
    kDSPDisconnectNodes = 6,
    kDSPSetAttenuation = 7,
    kDSPAddAttenuationKey = 8,
    kDSPDestroyNode = 9,
    kDSPAddPort = 10,
    kDSPSetSampleProvider = 11,
    kDSPRemoveSampleProvider = 13,
    kDSPClear = 14,
    kDSPSignalCompletion = 15,
};

enum DSPEventType : int32_t
{
    kDSPNodeDestroyedEvent = 0,
    kDSPCompletionEvent = 1,
    kDSPNodeEvent = 2,
    kDSPUpdateDoneEvent = 3,
};

struct DSPParameterDescription
{
    float min;
    float max;
    float defaultValue;
};
struct DSPProviderDescription
{
    bool isArray;
    int32_t size;
};
struct DSPPortDescription
{
    int32_t channels;
    int32_t format;
};

// Command payloads, in their message buffers.
struct DSPCreateNodeCommand
{
    DSPHandle node;
    const JobReflectionData* reflection;
    void* jobData;
    const DSPParameterDescription* parameters;
    int32_t parameterCount;
    const DSPProviderDescription* providers;
    int32_t providerCount;
    DSPAllocationRecord* allocations;
};
struct DSPSetParameterCommand
{
    DSPHandle node;
    const JobReflectionData* reflection;
    uint32_t index;
    float value;
    uint32_t interpolationLength;
};
struct DSPAddParameterKeyCommand
{
    DSPHandle node;
    const JobReflectionData* reflection;
    uint32_t index;
    uint64_t clock;
    float value;
    bool sustain;
};
struct DSPUpdateNodeJobCommand
{
    DSPHandle node;
    DSPHandle request;
    JobFence fence;
    void* updateData;
    const JobReflectionData* updateReflection;
    const JobReflectionData* nodeReflection;
};
struct DSPConnectCommand
{
    DSPHandle connection;
    DSPHandle source;
    int32_t outputPort;
    DSPHandle destination;
    int32_t inputPort;
};
struct DSPDisconnectCommand
{
    DSPHandle connection;
};
struct DSPDisconnectNodesCommand
{
    DSPHandle source;
    int32_t outputPort;
    DSPHandle destination;
    int32_t inputPort;
};
struct DSPSetAttenuationCommand
{
    DSPHandle connection;
    alignas(16) float value[4];
    uint32_t interpolationLength;
};
struct DSPAddAttenuationKeyCommand
{
    DSPHandle connection;
    uint64_t clock;
    alignas(16) float value[4];
    bool sustain;
};
struct DSPNodeCommand
{
    DSPHandle node;
};
struct DSPAddPortCommand
{
    DSPHandle node;
    DSPPortDescription port;
    bool input;
};
// The provider reference belongs to the payload and is dropped when the payload is recycled.
struct DSPSetSampleProviderCommand
{
    DSPHandle node;
    AudioSampleProvider* provider;
    int32_t slot;
    int32_t item;
    bool insert;
    bool registerID;
};
struct DSPRemoveSampleProviderCommand
{
    DSPHandle node;
    int32_t slot;
    int32_t item;
};

struct DSPParameterKey
{
    int32_t next;
    bool inUse;
    uint64_t clock;
    float value[4];
};
struct DSPParameter
{
    float value[4];
    int32_t firstKey;
};

struct DSPNode
{
    DSPHandle handle;
    dynamic_array<int32_t> outputPortWords;
    class DSPGraph* graph;
    const JobReflectionData* reflection;
    void* jobData;
    dynamic_array<DSPPortDescription> inputs;
    dynamic_array<DSPPortDescription> outputs;
    int32_t firstInput;
    int32_t firstOutput;
    const DSPParameterDescription* parameterDescriptions;
    int32_t parameterDescriptionCount;
    dynamic_array<DSPParameter> parameters;
    dynamic_array<dynamic_array<AudioSampleProvider*>> providers;
    DSPAllocationRecord* allocations;
    void* buffer;
    JobFence fence;
};

struct DSPConnection
{
    DSPHandle handle;
    float attenuation[4];
    int32_t firstKey;
    int32_t source;
    int32_t outputPort;
    int32_t nextOutput;
    int32_t destination;
    int32_t inputPort;
    int32_t nextInput;
};

struct DSPNodeUpdateRequest
{
    void* updateData = nullptr;
    ManagedGCHandle callback;
    bool failed = false;
};

class DSPGraph
{
public:
    // Made by the graph factory with the handle it issued; the root node in slot 0.
    explicit DSPGraph(const DSPHandle& handle);
    ~DSPGraph();
    DSPGraph(const DSPGraph&) = delete;
    DSPGraph& operator=(const DSPGraph&) = delete;

    // ---- Main thread: recording ----
    DSPHandle BeginBlock();
    // A zeroed payload message; its buffer is the payload.
    AtomicNode* NewMessage();
    static void* MessageBuffer(AtomicNode* message) { return AtomicNodeData(message, 0); }
    template<typename Payload>
    static Payload& PayloadOf(AtomicNode* message)
    {
        static_assert(sizeof(Payload) <= kDSPMessageSize, "a payload fits its message");
        return *static_cast<Payload*>(MessageBuffer(message));
    }
    // The block handle's validity is not tested.
    void AddCommand(const DSPHandle& block, int32_t type, AtomicNode* payload);
    void CompleteBlock(DSPHandle& block);
    void RequestClear();
    // A handle for a node, connection or update request the recording side names in a payload.
    DSPHandle IssueHandle() { return m_Handles.Issue(); }
    // Gives back a handle the recording side issued that no object of the graph holds (one named
    // in a refused command, a request it has done with): invalidated and returned to the list.
    void ReleaseHandle(DSPHandle& handle) { m_Handles.Release(handle); }
    // An update request (its callback's "Invoke" takes the request handle) and node-event
    // handlers (their "Invoke" takes the node handle and the event data).
    DSPHandle CreateUpdateRequest(ScriptingObjectPtr callback);
    void AddNodeEventHandler(uint64_t eventTypeID, ScriptingObjectPtr handler);
    size_t GetNodeEventHandlerCount() const { return m_NodeEventHandlers.size(); }
    const DSPNodeUpdateRequest* GetUpdateRequest(const DSPHandle& request) const;

    // ---- Main thread: events and lifecycle ----
    void DrainEvents(bool clearing);
    // Releases the handlers, clears the graph and drains what the clear leaves.
    void Dispose();
    // After Dispose: runs what is still queued, drains, and frees the queues and messages.
    void Destroy();
    const DSPHandle& GetHandle() const { return m_Handle; }

    // ---- Mixing thread ----
    void ExecuteBlocks();
    // A node job's event (the renderer's).
    void PostNodeEvent(const DSPHandle& node, uint64_t eventTypeID, void* eventData);

    // The mixing side's state, read by the renderer (and tests).
    const dynamic_array<DSPNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<DSPConnection>& GetConnections() const { return m_Connections; }
    const dynamic_array<DSPParameterKey>& GetKeyPool() const { return m_Keys; }
    bool HasRegisteredProvider(uint32_t id) const;
    bool HasExecutionOrder() const { return m_ExecutionOrderValid; }
    uint64_t GetDSPClock() const { return m_DSPClock; }
    void SetDSPClock(uint64_t clock) { m_DSPClock = clock; }
    // The keys of a parameter or an attenuation, oldest first.
    dynamic_array<DSPParameterKey> KeysFrom(int32_t firstKey) const;

private:
    struct CommandEntry
    {
        int32_t type;
        AtomicNode* payload;
    };
    // A block's command list: its first 8 entries live in the storage message's buffer.
    struct CommandList
    {
        CommandEntry* entries;
        uint32_t size;
        uint32_t capacity;
        AtomicNode* storage;
        bool onHeap;
    };
    struct BlockBuilder
    {
        bool inUse = false;
        CommandList list = {};
    };
    struct NodeDestroyedEvent
    {
        void* jobData;
        const JobReflectionData* reflection;
        DSPAllocationRecord* allocations;
    };
    struct NodeEventRecord
    {
        DSPHandle node;
        uint64_t eventTypeID;
        void* eventData;
    };
    struct UpdateDoneEvent
    {
        DSPHandle request;
        void* updateData;
        bool failed;
    };

    AtomicNode* NewQueueNode();
    void RecycleQueueNode(AtomicNode* node);
    void RecycleMessage(AtomicNode* message);
    void PostEvent(int32_t type, AtomicNode* payload);
    void Execute(int32_t type, void* payload);

    // Commands.
    void CreateNode(const DSPCreateNodeCommand& command);
    DSPNode* ValidNode(const DSPHandle& handle, const char* error);
    // The parameter of a valid node of that job; null after the refusal is reported.
    DSPParameter* ParameterOf(const DSPHandle& node, const JobReflectionData* reflection, uint32_t index);
    void SetParameter(const DSPSetParameterCommand& command);
    void AddParameterKey(const DSPAddParameterKeyCommand& command);
    void UpdateNodeJob(const DSPUpdateNodeJobCommand& command);
    void Connect(const DSPConnectCommand& command);
    void Disconnect(int32_t connection);
    void DisconnectNodes(const DSPDisconnectNodesCommand& command);
    void SetAttenuation(const DSPSetAttenuationCommand& command);
    void AddAttenuationKey(const DSPAddAttenuationKeyCommand& command);
    void DestroyNode(const DSPHandle& handle);
    void TearDownNode(int32_t index);
    void AddPort(const DSPAddPortCommand& command);
    void SetSampleProvider(const DSPSetSampleProviderCommand& command);
    void RemoveSampleProvider(const DSPRemoveSampleProviderCommand& command);
    void RemoveProviderAt(dynamic_array<AudioSampleProvider*>& list, size_t item);
    void RemoveAllProviders(dynamic_array<AudioSampleProvider*>& list);
    void Clear();

    // Values and keys (a parameter's or a connection's).
    void SetValue(float (&current)[4], int32_t& firstKey, const float (&value)[4], uint32_t interpolationLength);
    void AddKey(float (&current)[4], int32_t& firstKey, uint64_t clock, const float (&value)[4], bool sustain);
    void DropKeys(int32_t& firstKey);
    int32_t TakeKey();
    bool Reaches(int32_t from, int32_t target) const;
    void DiscardExecutionOrder() { m_ExecutionOrderValid = false; }

    void RunNodeDispose(NodeDestroyedEvent& event);
    void ReleaseNodeEventHandlers();
    void ReleaseRequest(DSPNodeUpdateRequest& request);

    DSPHandle m_Handle;
    DSPHandleFreeList m_Handles;
    AtomicStack* m_SpareMessages;
    AtomicQueue* m_Commands;
    AtomicQueue* m_Events;
    AtomicQueue* m_SpareNodes;
    dynamic_array<DSPNode> m_Nodes;
    dynamic_array<DSPConnection> m_Connections;
    dynamic_array<DSPParameterKey> m_Keys;
    dynamic_array<DSPNodeUpdateRequest> m_Requests;
    dynamic_array<BlockBuilder> m_Builders;
    bool m_ExecutionOrderValid;
    std::multimap<uint64_t, ManagedGCHandle> m_NodeEventHandlers;
    hash_set<uint32_t> m_ProviderIDs;
    uint64_t m_DSPClock;
    void* m_Buffer;
};
