/*
 * Runs an audio graph whose changes are recorded as blocks of commands and applied later in queue
 * order. CompleteBlock queues a block, ExecuteBlocks applies it to the node, connection and key
 * pools, and results return as events that DrainEvents handles. The pools are arrays linked by
 * index, with -1 ending a chain, and a handle's node stores the index of its slot. Messages and
 * queue nodes are recycled through spare lists instead of being freed. Destroy must run before the
 * destructor, since it releases the pools' contents and the queues.
 */
#include "Modules/DSPGraph/Public/DSPGraph.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobReflectionData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
constexpr size_t kNodeGrowth = 64;
constexpr size_t kConnectionGrowth = 128;
constexpr size_t kKeyGrowth = 128;
constexpr size_t kBuilderGrowth = 16;
// Commands that fit in a message buffer before a list moves to the heap, at two pointer-sized
// words per entry. With 8-byte pointers, a 128-byte buffer would hold 128 / 8 / 2 = 8 entries.
constexpr uint32_t kInlineCommands = uint32_t(kDSPMessageSize / sizeof(void*) / 2);

// Marks the slot free through the invalid handle and drops its pointers without freeing them, so
// whatever they own must be freed or handed on first. The arrays are not touched here;
// TearDownNode releases those.
void ResetNode(DSPNode& node)
{
    node.handle = DSPHandle{InvalidDSPHandleNode(), 0};
    node.graph = nullptr;
    node.reflection = nullptr;
    node.jobData = nullptr;
    node.firstInput = -1;
    node.firstOutput = -1;
    node.parameterDescriptions = nullptr;
    node.parameterDescriptionCount = 0;
    node.allocations = nullptr;
    node.buffer = nullptr;
    node.fence = JobFence();
}

// An unconnected slot has unit attenuation and no keys. Connect relies on this for the starting
// values of a new connection.
void ResetConnection(DSPConnection& connection)
{
    connection.handle = DSPHandle{InvalidDSPHandleNode(), 0};
    std::fill(std::begin(connection.attenuation), std::end(connection.attenuation), 1.0f);
    connection.firstKey = -1;
    connection.source = 0;
    connection.outputPort = 0;
    connection.nextOutput = -1;
    connection.destination = 0;
    connection.inputPort = 0;
    connection.nextInput = -1;
}

// Clearing inUse is what returns the key to the pool, so the caller must read next before
// resetting.
void ResetKey(DSPParameterKey& key)
{
    key.next = -1;
    key.inUse = false;
    key.clock = 0;
    std::fill(std::begin(key.value), std::end(key.value), 0.0f);
}

bool IsFree(const DSPHandle& handle)
{
    return handle.node == InvalidDSPHandleNode();
}

// The first free slot, or the first of growth new ones.
template<typename Record, typename Reset>
size_t TakeSlot(dynamic_array<Record>& records, size_t growth, Reset reset)
{
    // Slots are reused in place and the array does not shrink, so an index stays good for as long
    // as its slot is taken. Growing can move the array, so references into it must be fetched
    // after this call.
    for (size_t i = 0; i < records.size(); ++i)
        if (IsFree(records[i].handle))
            return i;
    const size_t first = records.size();
    records.resize_initialized(first + growth);
    for (size_t i = first; i < records.size(); ++i)
        reset(records[i]);
    return first;
}

const char* Plural(int32_t count)
{
    return count == 1 ? "" : "s";
}

void MarkUsedByGraph(AudioSampleProvider& provider, bool used)
{
    provider.SetAcceptingInput(used);
}
}

// The pools start empty, so the first node created takes slot 0, the place that Clear spares and
// whose fence Dispose and Destroy wait on.
DSPGraph::DSPGraph(const DSPHandle& handle)
    : m_Handle(handle)
    , m_Handles(kMemAudio)
    , m_SpareMessages(CreateAtomicStack())
    , m_Commands(CreateAtomicQueue(kMemAudio))
    , m_Events(CreateAtomicQueue(kMemAudio))
    , m_SpareNodes(CreateAtomicQueue(kMemAudio))
    , m_Nodes(kMemAudio)
    , m_Connections(kMemAudio)
    , m_Keys(kMemAudio)
    , m_Requests(kMemAudio)
    , m_Builders(kMemAudio)
    , m_ExecutionOrderValid(false)
    , m_ProviderIDs(kMemAudio)
    , m_DSPClock(0)
    , m_Buffer(nullptr)
{
}

// Releases the update data and script handles that are still held.
DSPGraph::~DSPGraph()
{
    for (DSPNodeUpdateRequest& request : m_Requests)
        ReleaseRequest(request);
    ReleaseNodeEventHandlers();
}

// ---- Messages and queue nodes -------------------------------------------------------------------

AtomicNode* DSPGraph::NewMessage()
{
    // A spare message already has its buffer attached and zeroed; a new one is brought to the same
    // state below, so callers need not care which they got.
    if (AtomicNode* message = m_SpareMessages->Pop())
        return message;
    AtomicNode* message =
        static_cast<AtomicNode*>(AllocateWithLabel(sizeof(AtomicNode), 16, kMemAudio, kAllocateOptionNone, "Modules/DSPGraph/Public/DSPGraph", 1344));
    void* buffer = AllocateWithLabel(kDSPMessageSize, 16, kMemAudio, kAllocateOptionNone, "Modules/DSPGraph/Public/DSPGraph", 175);
    std::memset(buffer, 0, kDSPMessageSize);
    AtomicNodeSetNextRelaxed(message, nullptr);
    AtomicNodeSetData(message, 0, buffer);
    AtomicNodeSetData(message, 1, nullptr);
    AtomicNodeSetData(message, 2, nullptr);
    return message;
}

// Wipes the payload but keeps the buffer with the message. Whatever is still needed from the
// payload must be copied out before this call.
void DSPGraph::RecycleMessage(AtomicNode* message)
{
    std::memset(MessageBuffer(message), 0, kDSPMessageSize);
    m_SpareMessages->Push(message);
}

// Unlike a message, a queue node comes with its data words unset or left from earlier use, so the
// caller fills in the ones that will be read.
AtomicNode* DSPGraph::NewQueueNode()
{
    if (AtomicNode* node = m_SpareNodes->Dequeue())
        return node;
    return static_cast<AtomicNode*>(
        AllocateWithLabel(sizeof(AtomicNode), 16, kMemAudio, kAllocateOptionNone, "Modules/DSPGraph/Public/DSPGraph", 1344));
}

void DSPGraph::RecycleQueueNode(AtomicNode* node)
{
    m_SpareNodes->Enqueue(node);
}

// Word 0 holds the event type as a number and word 1 the payload. The type decides what the
// payload really is: a message, a NodeEventRecord, or null for completion.
void DSPGraph::PostEvent(int32_t type, AtomicNode* payload)
{
    AtomicNode* node = NewQueueNode();
    AtomicNodeSetData(node, 0, reinterpret_cast<void*>(intptr_t(type)));
    AtomicNodeSetData(node, 1, payload);
    m_Events->Enqueue(node);
}

// ---- Recording (main thread) --------------------------------------------------------------------

DSPHandle DSPGraph::BeginBlock()
{
    DSPHandle block = m_Handles.Issue();
    size_t index = 0;
    while (index < m_Builders.size() && m_Builders[index].inUse)
        ++index;
    if (index == m_Builders.size())
        m_Builders.resize_initialized(m_Builders.size() + kBuilderGrowth);
    BlockBuilder& builder = m_Builders[index];
    builder.inUse = true;
    // The list starts inside a message buffer, so a short block needs no heap array. The message
    // stays in storage even after the list outgrows it, so that ExecuteBlocks can recycle it.
    builder.list.storage = NewMessage();
    builder.list.entries = static_cast<CommandEntry*>(MessageBuffer(builder.list.storage));
    builder.list.size = 0;
    builder.list.capacity = kInlineCommands;
    builder.list.onHeap = false;
    block.node->id = int32_t(index);
    return block;
}

// Appends to the open block and takes over the payload message, which ExecuteBlocks recycles once
// the command has run. The block must not have been completed yet.
void DSPGraph::AddCommand(const DSPHandle& block, int32_t type, AtomicNode* payload)
{
    CommandList& list = m_Builders[size_t(block.node->id)].list;
    if (list.size == list.capacity)
    {
        // A full list doubles, so 8 entries become 16. The first time, the old entries lie in the
        // message buffer, and onHeap keeps that memory from being freed as a heap array.
        const uint32_t capacity = list.capacity * 2;
        CommandEntry* entries = static_cast<CommandEntry*>(VZ_MALLOC(kMemAudio, sizeof(CommandEntry) * capacity));
        std::memcpy(entries, list.entries, sizeof(CommandEntry) * list.size);
        if (list.onHeap)
            VZ_FREE(kMemAudio, list.entries);
        list.entries = entries;
        list.capacity = capacity;
        list.onHeap = true;
    }
    list.entries[list.size++] = CommandEntry{type, payload};
}

// Copies the list header into a message and queues it; from then on the entries belong to
// ExecuteBlocks. The builder is emptied without freeing them, and releasing the handle ends the
// caller's use of the block.
void DSPGraph::CompleteBlock(DSPHandle& block)
{
    BlockBuilder& builder = m_Builders[size_t(block.node->id)];
    AtomicNode* message = NewMessage();
    PayloadOf<CommandList>(message) = builder.list;
    AtomicNode* node = NewQueueNode();
    AtomicNodeSetData(node, 0, message);
    m_Commands->Enqueue(node);
    builder.inUse = false;
    builder.list = CommandList{};
    m_Handles.Release(block);
}

// The clear is queued as a block of its own, so it runs where the other commands run and after the
// blocks queued before it.
void DSPGraph::RequestClear()
{
    DSPHandle block = BeginBlock();
    AddCommand(block, kDSPClear, nullptr);
    CompleteBlock(block);
}

DSPHandle DSPGraph::CreateUpdateRequest(ScriptingObjectPtr callback)
{
    DSPHandle request = m_Handles.Issue();
    // The index is taken before the array grows, so it names the entry being added. Entries are
    // not removed while the graph lives, which keeps the index valid.
    request.node->id = int32_t(m_Requests.size());
    m_Requests.resize_initialized(m_Requests.size() + 1);
    if (callback != nullptr)
        m_Requests.back().callback.Acquire(callback, kGCHandleStrong);
    return request;
}

// Returns null for an invalid handle. The pointer leads into m_Requests, so it may dangle once
// CreateUpdateRequest has grown the array.
const DSPNodeUpdateRequest* DSPGraph::GetUpdateRequest(const DSPHandle& request) const
{
    return request.IsValid() ? &m_Requests[size_t(request.Index())] : nullptr;
}

void DSPGraph::AddNodeEventHandler(uint64_t eventTypeID, ScriptingObjectPtr handler)
{
    // Each call adds an entry, so several handlers can share an event type and DrainEvents calls
    // them all. The strong handle keeps the script object from being collected until
    // ReleaseNodeEventHandlers.
    ManagedGCHandle& handle = m_NodeEventHandlers.emplace(eventTypeID, ManagedGCHandle())->second;
    if (handler != nullptr)
        handle.Acquire(handler, kGCHandleStrong);
}

void DSPGraph::ReleaseNodeEventHandlers()
{
    for (auto& entry : m_NodeEventHandlers)
        if (entry.second.HasTarget())
            entry.second.Release();
    m_NodeEventHandlers.clear();
}

// ---- Execution (mixing thread) ------------------------------------------------------------------

void DSPGraph::ExecuteBlocks()
{
    while (AtomicNode* node = m_Commands->Dequeue())
    {
        AtomicNode* message = static_cast<AtomicNode*>(AtomicNodeData(node, 0));
        // The header is copied, but its entries may still lie in the storage message's buffer, so
        // storage can be recycled only after the loop.
        const CommandList list = PayloadOf<CommandList>(message);
        for (uint32_t i = 0; i < list.size; ++i)
        {
            const CommandEntry& entry = list.entries[i];
            Execute(entry.type, entry.payload != nullptr ? MessageBuffer(entry.payload) : nullptr);
            if (entry.payload == nullptr)
                continue;
            // The command carries its own reference to the provider. SetSampleProvider takes a
            // separate one for the node, so this one is dropped after execution whether or not the
            // command was accepted.
            if (entry.type == kDSPSetSampleProvider)
                if (AudioSampleProvider* provider = PayloadOf<DSPSetSampleProviderCommand>(entry.payload).provider)
                    provider->ReleaseReference();
            RecycleMessage(entry.payload);
        }
        if (list.onHeap)
            VZ_FREE(kMemAudio, list.entries);
        RecycleMessage(list.storage);
        RecycleMessage(message);
        RecycleQueueNode(node);
    }
}

// The payload is null for commands that carry no data, such as clear and completion; the other
// cases cast it to the struct their type implies.
void DSPGraph::Execute(int32_t type, void* payload)
{
    switch (type)
    {
        case kDSPCreateNode: CreateNode(*static_cast<DSPCreateNodeCommand*>(payload)); break;
        case kDSPSetParameter: SetParameter(*static_cast<DSPSetParameterCommand*>(payload)); break;
        case kDSPAddParameterKey: AddParameterKey(*static_cast<DSPAddParameterKeyCommand*>(payload)); break;
        case kDSPUpdateNodeJob: UpdateNodeJob(*static_cast<DSPUpdateNodeJobCommand*>(payload)); break;
        case kDSPConnect: Connect(*static_cast<DSPConnectCommand*>(payload)); break;
        case kDSPDisconnect:
        {
            const DSPHandle& connection = static_cast<DSPDisconnectCommand*>(payload)->connection;
            // The handle can have gone stale since the command was recorded, for example when a
            // node at either end was destroyed first. That is not reported as an error.
            if (connection.IsValid())
                Disconnect(connection.Index());
            DiscardExecutionOrder();
            break;
        }
        case kDSPDisconnectNodes: DisconnectNodes(*static_cast<DSPDisconnectNodesCommand*>(payload)); break;
        case kDSPSetAttenuation: SetAttenuation(*static_cast<DSPSetAttenuationCommand*>(payload)); break;
        case kDSPAddAttenuationKey: AddAttenuationKey(*static_cast<DSPAddAttenuationKeyCommand*>(payload)); break;
        case kDSPDestroyNode: DestroyNode(static_cast<DSPNodeCommand*>(payload)->node); break;
        case kDSPAddPort: AddPort(*static_cast<DSPAddPortCommand*>(payload)); break;
        case kDSPSetSampleProvider: SetSampleProvider(*static_cast<DSPSetSampleProviderCommand*>(payload)); break;
        case kDSPRemoveSampleProvider: RemoveSampleProvider(*static_cast<DSPRemoveSampleProviderCommand*>(payload)); break;
        case kDSPClear: Clear(); break;
        case kDSPSignalCompletion: PostEvent(kDSPCompletionEvent, nullptr); break;
        default: break; // 12 and anything above 15
    }
}

void DSPGraph::PostNodeEvent(const DSPHandle& node, uint64_t eventTypeID, void* eventData)
{
    NodeEventRecord* record = static_cast<NodeEventRecord*>(VZ_MALLOC(kMemTempJobAlloc, sizeof(NodeEventRecord)));
    *record = NodeEventRecord{node, eventTypeID, eventData};
    // The record is no message; the cast just fits it through PostEvent. DrainEvents casts it back
    // and frees it under the same label.
    PostEvent(kDSPNodeEvent, reinterpret_cast<AtomicNode*>(record));
}

// ---- Nodes --------------------------------------------------------------------------------------

void DSPGraph::CreateNode(const DSPCreateNodeCommand& command)
{
    const size_t slot = TakeSlot(m_Nodes, kNodeGrowth, ResetNode);
    DSPNode& node = m_Nodes[slot];
    // Until this line runs the handle has no slot of its own, so later commands in the queue can
    // name the node only because blocks execute in order.
    command.node.node->id = int32_t(slot);
    node.handle = command.node;
    node.graph = this;
    node.reflection = command.reflection;
    node.jobData = command.jobData;
    node.parameterDescriptions = command.parameters;
    node.parameterDescriptionCount = command.parameterCount;
    node.allocations = command.allocations;
    // The arrays get the audio label before anything is stored in them, so their storage is
    // allocated under it.
    node.inputs.set_memory_label(kMemAudio);
    node.outputs.set_memory_label(kMemAudio);
    node.outputPortWords.set_memory_label(kMemAudio);
    node.parameters.set_memory_label(kMemAudio);
    node.parameters.resize_uninitialized(size_t(std::max(command.parameterCount, 0)));
    for (int32_t i = 0; i < command.parameterCount; ++i)
    {
        DSPParameter& parameter = node.parameters[size_t(i)];
        // A parameter holds four floats, the same shape as an attenuation, so both can go through
        // SetValue and AddKey. Here the four start at the same default.
        std::fill(std::begin(parameter.value), std::end(parameter.value), command.parameters[i].defaultValue);
        parameter.firstKey = -1;
    }
    node.providers.set_memory_label(kMemAudio);
    node.providers.resize_initialized(size_t(std::max(command.providerCount, 0)));
    for (int32_t i = 0; i < command.providerCount; ++i)
    {
        dynamic_array<AudioSampleProvider*>& list = node.providers[size_t(i)];
        list.set_memory_label(kMemAudio);
        const DSPProviderDescription& description = command.providers[i];
        // A plain provider slot has exactly one entry, empty at first. An array slot has as many
        // as described, with a negative size treated as 0, and can grow later through inserts.
        const size_t entries = description.isArray ? size_t(std::max(description.size, 0)) : 1;
        list.resize_initialized(entries, nullptr);
    }
}

// Logs the caller's message and returns null for a stale handle. The pointer leads into m_Nodes
// and may dangle once CreateNode grows the pool.
DSPNode* DSPGraph::ValidNode(const DSPHandle& handle, const char* error)
{
    if (!handle.IsValid())
    {
        ErrorString(error);
        return nullptr;
    }
    return &m_Nodes[size_t(handle.Index())];
}

void DSPGraph::DestroyNode(const DSPHandle& handle)
{
    DSPNode* node = ValidNode(handle, "Invalid DSP node handle when trying to destroy it");
    if (node == nullptr)
        return;
    // The job's dispose entry runs later in DrainEvents, so its data, reflection and allocation
    // list travel in the event. This must happen before TearDownNode, which resets those fields.
    AtomicNode* message = NewMessage();
    PayloadOf<NodeDestroyedEvent>(message) = NodeDestroyedEvent{node->jobData, node->reflection, node->allocations};
    PostEvent(kDSPNodeDestroyedEvent, message);
    node->allocations = nullptr;
    TearDownNode(handle.Index());
    DiscardExecutionOrder();
}

// Frees what the slot holds except the job data and allocations, which the caller has to deal with
// first. Shared by DestroyNode, Clear and Destroy.
void DSPGraph::TearDownNode(int32_t index)
{
    DSPNode& node = m_Nodes[size_t(index)];
    // Disconnect moves the head on to the next connection, so rereading it ends the loop when the
    // chain is empty. Afterwards no other node links to this slot.
    while (node.firstOutput != -1)
        Disconnect(node.firstOutput);
    while (node.firstInput != -1)
        Disconnect(node.firstInput);
    node.inputs.free_storage();
    node.outputs.free_storage();
    node.outputPortWords.free_storage();
    for (DSPParameter& parameter : node.parameters)
        DropKeys(parameter.firstKey);
    node.parameters.free_storage();
    for (dynamic_array<AudioSampleProvider*>& list : node.providers)
        RemoveAllProviders(list);
    node.providers.free_storage();
    // A copy, because ResetNode overwrites the slot's handle and the original is still needed for
    // the release that follows.
    DSPHandle handle = node.handle;
    if (node.buffer != nullptr)
        VZ_FREE(kMemAudio, node.buffer);
    ResetNode(node);
    m_Handles.Release(handle);
}

// A port's number is its position in the order of adding, which is how Connect addresses it.
// Outputs keep a parallel word array, so both must grow together.
void DSPGraph::AddPort(const DSPAddPortCommand& command)
{
    DSPNode* node = ValidNode(command.node, "Invalid DSP node handle trying to add ports");
    if (node == nullptr)
        return;
    if (command.input)
        node->inputs.push_back(command.port);
    else
    {
        node->outputs.push_back(command.port);
        node->outputPortWords.push_back(0);
    }
}

void DSPGraph::Clear()
{
    // Slot 0 is the root node and survives a clear; with one node or none there is nothing to do.
    if (m_Nodes.size() <= 1)
        return;
    int32_t destroyed = 0;
    for (size_t i = 1; i < m_Nodes.size(); ++i)
        if (!IsFree(m_Nodes[i].handle))
        {
            // No destroyed event is posted here, so the dispose entries of these nodes do not run;
            // that is what the warning below is about.
            TearDownNode(int32_t(i));
            ++destroyed;
        }
    if (destroyed > 0)
        VZ_REPORT(kModeWarning, "Destroyed %d DSPNodes that were not cleaned up. Memory leak may result.", destroyed);
    DiscardExecutionOrder();
}

// Runs the update job on the node's job data between blocks of other commands. It counts as failed
// if the node is gone or its reflection data differs, as the update would then read the data as
// the wrong type.
void DSPGraph::UpdateNodeJob(const DSPUpdateNodeJobCommand& command)
{
    bool failed = true;
    if (DSPNode* node = ValidNode(command.node, "Invalid DSP node handle when updating DSPNode job"))
    {
        if (node->reflection != command.nodeReflection)
            ErrorString("DSPNode passed to UpdateAudioJob does not match generic signature of method");
        else
        {
            {
                // The inner scope makes the update's allocations go to the node's list and ends
                // that tracking before the fence is completed.
                ScopedDSPAllocationList allocations(node->allocations);
                const JobReflectionItem items[2] = {{command.updateData, command.updateReflection}, {node->jobData, node->reflection}};
                // The update job comes first and the node's own job second; the entry that runs
                // receives both.
                ExecuteJobReflectionData(items, 2, 0, nullptr, nullptr);
            }
            JobFence fence = command.fence;
            CompleteManualJobFence(fence);
            failed = false;
        }
    }
    // With a request, ownership of updateData passes on in the event, on failure too, and the
    // request keeps it until it is released. Without one nobody will ask for it, so it is freed
    // here.
    if (command.request.IsValid())
    {
        AtomicNode* message = NewMessage();
        PayloadOf<UpdateDoneEvent>(message) = UpdateDoneEvent{command.request, command.updateData, failed};
        PostEvent(kDSPUpdateDoneEvent, message);
    }
    else if (command.updateData != nullptr)
        VZ_FREE(kMemNativeArray, command.updateData);
}

// ---- Parameters and keys ------------------------------------------------------------------------

DSPParameter* DSPGraph::ParameterOf(const DSPHandle& handle, const JobReflectionData* reflection, uint32_t index)
{
    DSPNode* node = ValidNode(handle, "Invalid DSP node handle when updating DSPNode parameter keys");
    if (node == nullptr)
        return nullptr;
    if (reflection != node->reflection)
    {
        ErrorString("Using incorrect DSPNode for given IAudioJob implementation.");
        return nullptr;
    }
    return &node->parameters[index];
}

void DSPGraph::SetParameter(const DSPSetParameterCommand& command)
{
    if (DSPParameter* parameter = ParameterOf(command.node, command.reflection, command.index))
    {
        // The single value is spread over four lanes to match the shape SetValue and AddKey work
        // on.
        const float value[4] = {command.value, command.value, command.value, command.value};
        SetValue(parameter->value, parameter->firstKey, value, command.interpolationLength);
    }
}

void DSPGraph::AddParameterKey(const DSPAddParameterKeyCommand& command)
{
    if (DSPParameter* parameter = ParameterOf(command.node, command.reflection, command.index))
    {
        const float value[4] = {command.value, command.value, command.value, command.value};
        AddKey(parameter->value, parameter->firstKey, command.clock, value, command.sustain);
    }
}

void DSPGraph::SetAttenuation(const DSPSetAttenuationCommand& command)
{
    if (!command.connection.IsValid())
    {
        ErrorString("Invalid DSP connection handle when updating attenuation");
        return;
    }
    DSPConnection& connection = m_Connections[size_t(command.connection.Index())];
    SetValue(connection.attenuation, connection.firstKey, command.value, command.interpolationLength);
}

void DSPGraph::AddAttenuationKey(const DSPAddAttenuationKeyCommand& command)
{
    if (!command.connection.IsValid())
    {
        ErrorString("Invalid DSP connection handle when updating attenuation keys");
        return;
    }
    DSPConnection& connection = m_Connections[size_t(command.connection.Index())];
    AddKey(connection.attenuation, connection.firstKey, command.clock, command.value, command.sustain);
}

// Sets a value at once or by a ramp, for parameters and attenuations alike. Keys scheduled earlier
// are dropped in either case, even when the value turns out unchanged.
void DSPGraph::SetValue(float (&current)[4], int32_t& firstKey, const float (&value)[4], uint32_t interpolationLength)
{
    DropKeys(firstKey);
    // Already at the target, so no ramp is needed and the chain stays empty.
    if (std::equal(std::begin(current), std::end(current), std::begin(value)))
        return;
    if (interpolationLength == 0)
    {
        std::copy(std::begin(value), std::end(value), std::begin(current));
        return;
    }
    // The renderer ramps to the value, reached at the key.
    const uint64_t end = m_DSPClock + interpolationLength;
    const int32_t key = TakeKey();
    // The key sits on the last sample of the ramp: at clock 1000 with length 256 it is 1000 + 256
    // - 1 = 1255. The test for 0 guards the subtraction against wrapping.
    m_Keys[size_t(key)].clock = end == 0 ? 0 : end - 1;
    std::copy(std::begin(value), std::end(value), std::begin(m_Keys[size_t(key)].value));
    firstKey = key;
}

// Appends a key to a chain kept in strictly rising clock order. A key in the past, or not later
// than the last one, is reported and dropped, leaving the chain unchanged.
void DSPGraph::AddKey(float (&current)[4], int32_t& firstKey, uint64_t clock, const float (&value)[4], bool sustain)
{
    if (clock < m_DSPClock)
    {
        ErrorString("Scheduling float key for DSP clock in the past");
        return;
    }
    // The chain has no tail pointer, so the last key is found by walking it; -1 means there are no
    // keys yet.
    int32_t last = -1;
    for (int32_t key = firstKey; key != -1; key = m_Keys[size_t(key)].next)
        last = key;
    // Equal clocks are refused too: after a key at 500, one at 500 fails and one at 501 is
    // accepted.
    if (last != -1 && clock <= m_Keys[size_t(last)].clock)
    {
        ErrorString("Adding non-consecutive change key to parameter, aborting.");
        return;
    }
    const int32_t key = TakeKey();
    DSPParameterKey& entry = m_Keys[size_t(key)];
    entry.clock = clock;
    // A sustain key ignores the given value and repeats the last key's, or the current value when
    // there is none, which holds the level up to its clock. The pointer is taken after TakeKey
    // because growing the pool can move the last key.
    const float* source = !sustain ? value : last != -1 ? m_Keys[size_t(last)].value : current;
    std::copy(source, source + 4, std::begin(entry.value));
    if (last != -1)
        m_Keys[size_t(last)].next = key;
    else
        firstKey = key;
}

// Returns the index of a key marked in use and linked to nothing. Growing can move m_Keys, so
// callers index the pool again afterwards.
int32_t DSPGraph::TakeKey()
{
    size_t index = 0;
    while (index < m_Keys.size() && m_Keys[index].inUse)
        ++index;
    if (index == m_Keys.size())
    {
        m_Keys.resize_uninitialized(m_Keys.size() + kKeyGrowth, true);
        // The new entries come uninitialised, so they must be reset before their inUse flags can
        // be trusted by the scan.
        for (size_t i = index; i < m_Keys.size(); ++i)
            ResetKey(m_Keys[i]);
    }
    m_Keys[index].inUse = true;
    m_Keys[index].next = -1;
    return int32_t(index);
}

void DSPGraph::DropKeys(int32_t& firstKey)
{
    for (int32_t key = firstKey; key != -1;)
    {
        // The link is saved first because ResetKey sets it to -1, which would end the walk after
        // one key.
        const int32_t next = m_Keys[size_t(key)].next;
        ResetKey(m_Keys[size_t(key)]);
        key = next;
    }
    firstKey = -1;
}

// Copies the chain in clock order into temporary memory; the copied next fields still refer to the
// pool and not to positions in the result.
dynamic_array<DSPParameterKey> DSPGraph::KeysFrom(int32_t firstKey) const
{
    dynamic_array<DSPParameterKey> keys(kMemTempAlloc);
    for (int32_t key = firstKey; key != -1; key = m_Keys[size_t(key)].next)
        keys.push_back(m_Keys[size_t(key)]);
    return keys;
}

// ---- Connections --------------------------------------------------------------------------------

bool DSPGraph::Reaches(int32_t from, int32_t target) const
{
    for (int32_t c = m_Nodes[size_t(from)].firstOutput; c != -1; c = m_Connections[size_t(c)].nextOutput)
    {
        const int32_t next = m_Connections[size_t(c)].destination;
        if (next == target || Reaches(next, target))
            return true;
    }
    return false;
}

// Checks a connection in full before taking a slot, so a refused one leaves nodes and pools as
// they were. What is refused: bad ports, differing formats, duplicates and cycles.
void DSPGraph::Connect(const DSPConnectCommand& command)
{
    const size_t count = m_Nodes.size();
    if (command.source.node == nullptr || command.destination.node == nullptr)
        return;
    const int32_t sourceIndex = command.source.node->id, destinationIndex = command.destination.node->id;
    if (sourceIndex < 0 || size_t(sourceIndex) >= count || destinationIndex < 0 || size_t(destinationIndex) >= count)
        return;
    DiscardExecutionOrder();
    DSPNode& source = m_Nodes[size_t(sourceIndex)];
    DSPNode& destination = m_Nodes[size_t(destinationIndex)];
    if (command.outputPort < 0 || size_t(command.outputPort) >= source.outputs.size())
    {
        VZ_REPORT(kModeError, "Invalid output port %u on node %u", unsigned(command.outputPort), unsigned(sourceIndex));
        return;
    }
    if (command.inputPort < 0 || size_t(command.inputPort) >= destination.inputs.size())
    {
        VZ_REPORT(kModeError, "Invalid input port %u on node %u", unsigned(command.inputPort), unsigned(destinationIndex));
        return;
    }
    const DSPPortDescription& in = destination.inputs[size_t(command.inputPort)];
    const DSPPortDescription& out = source.outputs[size_t(command.outputPort)];
    // Channel count and format must both match; nothing is converted on the way.
    if (in.channels != out.channels || in.format != out.format)
    {
        VZ_REPORT(
            kModeError,
            "Trying to connect incompatible DSP ports together, aborting!\n\nInput: %d channel%s, format=%d.\nOutput: %d channel%s, format=%d.\n",
            in.channels,
            Plural(in.channels),
            in.format,
            out.channels,
            Plural(out.channels),
            out.format);
        return;
    }
    for (int32_t c = source.firstOutput; c != -1; c = m_Connections[size_t(c)].nextOutput)
    {
        const DSPConnection& existing = m_Connections[size_t(c)];
        // Two nodes may be joined more than once as long as the port pair differs.
        if (existing.destination == destinationIndex && existing.outputPort == command.outputPort && existing.inputPort == command.inputPort)
        {
            ErrorString("Trying to make DSPNode connection that already exists, aborting!");
            return;
        }
    }
    // If the destination already leads to the source, the new link would close a loop. With A to B
    // and B to C in place, connecting C to A is refused, because A reaches C through B. Reaches
    // does not test its starting node, so a self-connection is checked separately.
    if (sourceIndex == destinationIndex || Reaches(destinationIndex, sourceIndex))
    {
        ErrorString("Trying to connect two nodes that would result in a DSP cycle, aborting!");
        return;
    }
    const size_t slot = TakeSlot(m_Connections, kConnectionGrowth, ResetConnection);
    DSPNode& from = m_Nodes[size_t(sourceIndex)];
    DSPNode& to = m_Nodes[size_t(destinationIndex)];
    DSPConnection& connection = m_Connections[slot];
    command.connection.node->id = int32_t(slot);
    ResetConnection(connection);
    connection.handle = command.connection;
    connection.source = sourceIndex;
    connection.outputPort = command.outputPort;
    // The connection is put at the head of two chains at once, the source's outputs and the
    // destination's inputs. Both old heads must be saved in it before the heads are overwritten.
    connection.nextOutput = from.firstOutput;
    connection.destination = destinationIndex;
    connection.inputPort = command.inputPort;
    connection.nextInput = to.firstInput;
    from.firstOutput = int32_t(slot);
    to.firstInput = int32_t(slot);
}

// Takes the connection out of both chains and frees its slot and handle. The execution order is
// left to the callers to discard.
void DSPGraph::Disconnect(int32_t index)
{
    DSPConnection& connection = m_Connections[size_t(index)];
    // Walks the addresses of the links instead of the indexes, so removing the first connection
    // and removing a later one are the same write. For a chain 5, 3, 8, removing 3 makes 5 link to
    // 8.
    auto unlink = [&](int32_t& head, int32_t DSPConnection::*link) {
        for (int32_t* at = &head; *at != -1; at = &(m_Connections[size_t(*at)].*link))
            if (*at == index)
            {
                *at = connection.*link;
                return;
            }
    };
    unlink(m_Nodes[size_t(connection.destination)].firstInput, &DSPConnection::nextInput);
    unlink(m_Nodes[size_t(connection.source)].firstOutput, &DSPConnection::nextOutput);
    DSPHandle handle = connection.handle;
    m_Handles.Release(handle);
    // The slot starts afresh without keys; the pool entries of its key chain stay as they were.
    ResetConnection(connection);
}

void DSPGraph::DisconnectNodes(const DSPDisconnectNodesCommand& command)
{
    DiscardExecutionOrder();
    if (command.source.IsValid() && command.destination.IsValid())
    {
        const int32_t destinationIndex = command.destination.Index();
        for (int32_t c = m_Nodes[size_t(command.source.Index())].firstOutput; c != -1; c = m_Connections[size_t(c)].nextOutput)
        {
            const DSPConnection& connection = m_Connections[size_t(c)];
            if (connection.destination == destinationIndex && connection.outputPort == command.outputPort &&
                connection.inputPort == command.inputPort)
            {
                // The walk must stop here, since Disconnect has reset the link it would follow.
                // Connect allows no duplicates, so there is no second match to look for.
                Disconnect(c);
                return;
            }
        }
    }
    // Reached for a stale handle at either end as well as when no connection has these ports.
    ErrorString("DisconnectNodes failed to do disconnection");
}

// ---- Sample providers ---------------------------------------------------------------------------

bool DSPGraph::HasRegisteredProvider(uint32_t id) const
{
    return m_ProviderIDs.contains(id);
}

// Places a provider in one of the node's slots, either replacing an entry or inserting one. A null
// provider is allowed and empties the entry, or inserts an empty one.
void DSPGraph::SetSampleProvider(const DSPSetSampleProviderCommand& command)
{
    DSPNode* node = ValidNode(command.node, "Invalid DSP node handle when adding sample provider");
    if (node == nullptr)
        return;
    dynamic_array<AudioSampleProvider*>& list = node->providers[size_t(command.slot)];
    AudioSampleProvider* provider = command.provider;
    const int32_t size = int32_t(list.size());
    if (!command.insert)
    {
        // For a list of size 2, replacing works at 0 and 1. Inserting also accepts a negative
        // item, which appends, while 2 is reported in both modes.
        if (command.item < 0 || command.item >= size)
        {
            VZ_REPORT(kModeError, "Trying to set provider at index %d in array of size %d", command.item, size);
            return;
        }
        // The previous provider keeps its mark and its registration.
        if (AudioSampleProvider* previous = list[size_t(command.item)])
            previous->ReleaseReference();
        list[size_t(command.item)] = provider;
        if (provider == nullptr)
            return;
    }
    else
    {
        if (command.item >= size)
        {
            VZ_REPORT(kModeError, "Trying to insert provider at index %d in array of size %d", command.item, size);
            return;
        }
        if (command.item < 0)
            list.push_back(provider);
        else
            list.insert(list.begin() + command.item, provider);
        if (provider == nullptr)
            return;
    }
    // The node's own reference, given back by RemoveProviderAt or when another provider replaces
    // this one.
    provider->AddReference();
    MarkUsedByGraph(*provider, true);
    if (command.registerID)
        m_ProviderIDs.insert(provider->GetID());
}

void DSPGraph::RemoveSampleProvider(const DSPRemoveSampleProviderCommand& command)
{
    DSPNode* node = ValidNode(command.node, "Invalid DSP sample provider handle when trying to destroy it");
    if (node == nullptr)
        return;
    dynamic_array<AudioSampleProvider*>& list = node->providers[size_t(command.slot)];
    // Item -1 empties the whole slot. Otherwise the entry is released and then erased, so the
    // entries behind it move down by one.
    if (command.item == -1)
        RemoveAllProviders(list);
    else
    {
        RemoveProviderAt(list, size_t(command.item));
        list.erase(list.begin() + command.item);
    }
}

// The provider of the entry lets go of the graph: its ID leaves the set (and the registry).
void DSPGraph::RemoveProviderAt(dynamic_array<AudioSampleProvider*>& list, size_t item)
{
    AudioSampleProvider* provider = list[item];
    if (provider == nullptr)
        return;
    // Only an ID this graph registered is taken out of the global registry. The leading colons are
    // needed because a member function has the same name.
    if (m_ProviderIDs.erase(provider->GetID()) != 0)
        ::RemoveSampleProvider(provider->GetID());
    MarkUsedByGraph(*provider, false);
    // The reference goes last, since it may be what keeps the provider alive for the calls above.
    provider->ReleaseReference();
    list[item] = nullptr;
}

void DSPGraph::RemoveAllProviders(dynamic_array<AudioSampleProvider*>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        RemoveProviderAt(list, i);
    list.free_storage();
}

// ---- Events (main thread) -----------------------------------------------------------------------

void DSPGraph::RunNodeDispose(NodeDestroyedEvent& event)
{
    if (event.jobData != nullptr && event.reflection != nullptr)
    {
        ScopedDSPAllocationList allocations(event.allocations);
        const JobReflectionItem item = {event.jobData, event.reflection};
        ExecuteJobReflectionData(&item, 1, 2, nullptr, nullptr);
    }
    if (event.jobData != nullptr)
        VZ_FREE(kMemAudio, event.jobData);
    if (event.allocations != nullptr)
        if (const uint32_t leaked = FreeDSPAllocations(event.allocations); leaked > 0)
            VZ_REPORT(kModeWarning, "%u leaked DSP node allocations", leaked);
}

// Frees the update data and the callback but leaves the entry in the array, so other requests keep
// their indexes. Calling it twice does no harm because the fields are cleared.
void DSPGraph::ReleaseRequest(DSPNodeUpdateRequest& request)
{
    if (request.updateData != nullptr)
        VZ_FREE(kMemNativeArray, request.updateData);
    request.updateData = nullptr;
    if (request.callback.HasTarget())
        request.callback.Release();
    request.failed = false;
}

// Handles the posted events until the queue is empty. While clearing, payloads are still freed and
// dispose entries still run, but node event handlers and update callbacks are not called.
void DSPGraph::DrainEvents(bool clearing)
{
    int32_t ignored = 0;
    while (AtomicNode* node = m_Events->Dequeue())
    {
        const int32_t type = int32_t(intptr_t(AtomicNodeData(node, 0)));
        AtomicNode* payload = static_cast<AtomicNode*>(AtomicNodeData(node, 1));
        switch (type)
        {
            case kDSPNodeDestroyedEvent:
                RunNodeDispose(PayloadOf<NodeDestroyedEvent>(payload));
                RecycleMessage(payload);
                break;
            case kDSPCompletionEvent:
                if (!clearing)
                {
                    // Completion ends the script's interest in the graph. The clear is merely
                    // queued here and takes effect at the next ExecuteBlocks, which is why Destroy
                    // executes blocks again after draining.
                    ReleaseNodeEventHandlers();
                    RequestClear();
                }
                break;
            case kDSPNodeEvent:
            {
                NodeEventRecord* record = reinterpret_cast<NodeEventRecord*>(payload);
                // An event from a node destroyed in the meantime is not delivered, but its record
                // is still freed below.
                if (!clearing && record->node.IsValid())
                {
                    auto range = m_NodeEventHandlers.equal_range(record->eventTypeID);
                    for (auto entry = range.first; entry != range.second; ++entry)
                    {
                        if (!entry->second.HasTarget())
                            continue;
                        ScriptingObjectPtr handler = entry->second.Resolve();
                        ScriptingInvocation invocation(handler, "Invoke");
                        // The handler is given pointers into the record, so the record must not be
                        // freed before the loop is over.
                        invocation.AddStruct(&record->node);
                        invocation.AddStruct(&record->eventData);
                        ScriptingExceptionPtr exception = nullptr;
                        invocation.Invoke(&exception);
                    }
                }
                VZ_FREE(kMemTempJobAlloc, record);
                ++ignored;
                break;
            }
            case kDSPUpdateDoneEvent:
            {
                // Copied out first, because RecycleMessage wipes the buffer.
                const UpdateDoneEvent event = PayloadOf<UpdateDoneEvent>(payload);
                RecycleMessage(payload);
                // Releasing the request drops its callback, so the code below stores the result
                // without calling anyone. The data stored is freed by the destructor.
                if (clearing && event.request.IsValid())
                    ReleaseRequest(m_Requests[size_t(event.request.Index())]);
                if (event.request.IsValid())
                {
                    DSPNodeUpdateRequest& request = m_Requests[size_t(event.request.Index())];
                    // The result is stored before the callback runs, so the callback can already
                    // read it through GetUpdateRequest.
                    request.updateData = event.updateData;
                    request.failed = event.failed;
                    if (request.callback.HasTarget())
                    {
                        ScriptingInvocation invocation(request.callback.Resolve(), "Invoke");
                        DSPHandle handle = event.request;
                        invocation.AddStruct(&handle);
                        ScriptingExceptionPtr exception = nullptr;
                        invocation.Invoke(&exception);
                    }
                }
                else if (event.updateData != nullptr)
                    VZ_FREE(kMemNativeArray, event.updateData);
                ++ignored;
                break;
            }
            default: break;
        }
        RecycleQueueNode(node);
    }
    // Both node events and update results are counted, in either mode, but the total is reported
    // only while clearing.
    if (clearing && ignored > 0)
        VZ_REPORT(kModeWarning, "DSPGraph ignored %d node events while clearing.", ignored);
}

// ---- Lifecycle ----------------------------------------------------------------------------------

void DSPGraph::Dispose()
{
    ReleaseNodeEventHandlers();
    RequestClear();
    if (!m_Nodes.empty())
        CompleteJobFenceIfSet(m_Nodes[0].fence);
    DrainEvents(true);
}

// Final teardown, to be called when nothing else posts to or executes the graph, as this thread
// now runs the mixing side's work too.
void DSPGraph::Destroy()
{
    if (!m_Nodes.empty())
        CompleteJobFenceIfSet(m_Nodes[0].fence);
    // Blocks are executed so their events can be drained; draining may queue a clear, which the
    // second call executes. The command queue is then empty when it is destroyed below.
    ExecuteBlocks();
    DrainEvents(false);
    ExecuteBlocks();
    // The root node (and anything a clear did not reach) lets go of its providers and handle.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (!IsFree(m_Nodes[i].handle))
            TearDownNode(int32_t(i));
    DestroyAtomicQueue(m_Commands, kMemAudio);
    m_Commands = nullptr;
    DestroyAtomicQueue(m_Events, kMemAudio);
    m_Events = nullptr;
    DrainAndDestroyAtomicQueue(m_SpareNodes, kMemAudio);
    m_SpareNodes = nullptr;
    // The spare stack is emptied by hand because each message owns a separate buffer that has to
    // be freed before the message itself.
    while (AtomicNode* message = m_SpareMessages->Pop())
    {
        VZ_FREE(kMemAudio, MessageBuffer(message));
        VZ_FREE(kMemAudio, message);
    }
    DestroyAtomicStack(m_SpareMessages);
    m_SpareMessages = nullptr;
    if (m_Buffer != nullptr)
        VZ_FREE(kMemAudio, m_Buffer);
    m_Buffer = nullptr;
}
