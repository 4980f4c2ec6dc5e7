// The liveness walk over the managed heap. The runtime offers no reachability query, so the roots
// are held in one pinned object array, a full collection is run, and while the world is still
// stopped after it the heap is walked into a reference graph and searched from that array.
//
// Nothing in the stopped world may take a lock another (stopped) thread could hold, so the graph
// lives in memory mapped straight from the system, and only the report callback runs user code.
#include "Runtime/ScriptingBackend/Va2Rud/ScriptingLiveness_Va2Rud.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>
#include "Runtime/ScriptingBackend/Va2Rud/MetadataConstants.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// A growable array in memory mapped from the system (no allocator locks).
template<typename T>
class MappedArray
{
public:
    MappedArray() = default;
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;
    ~MappedArray()
    {
        // Unmapping needs the same byte length that was mapped, so m_Capacity counts here, not
        // m_Size.
        if (m_Data != nullptr)
            munmap(m_Data, m_Capacity * sizeof(T));
    }

    // Returns false when the system refuses more memory and leaves the contents as they were.
    // Callers turn that into a failed walk.
    bool push_back(const T& value)
    {
        if (m_Size == m_Capacity && !Grow())
            return false;
        m_Data[m_Size++] = value;
        return true;
    }

    // Keeps the mapping, so a batch is refilled without another system call.
    void clear() { m_Size = 0; }
    T* data() { return m_Data; }
    size_t size() const { return m_Size; }
    T& operator[](size_t index) { return m_Data[index]; }

private:
    bool Grow()
    {
        // Capacity counts elements, not bytes: 4096, then 8192, then 16384.
        const size_t capacity = m_Capacity == 0 ? 4096 : m_Capacity * 2;
        void* memory = mmap(nullptr, capacity * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        if (m_Data != nullptr)
        {
            // Elements move as raw bytes and no destructor is run on them, so T has to be
            // trivially copyable.
            memcpy(memory, m_Data, m_Size * sizeof(T));
            munmap(m_Data, m_Capacity * sizeof(T));
        }
        m_Data = static_cast<T*>(memory);
        m_Capacity = capacity;
        return true;
    }

    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// One object found by the heap walk. Its outgoing references are the slice of
// HeapGraph::references that starts at firstReference and holds referenceCount entries.
struct HeapNode
{
    uintptr_t address;
    MonoClass* klass;
    size_t firstReference;
    size_t referenceCount;
};

// Nodes index into references by position, not by pointer, so either array may be remapped as it
// grows. Once complete is false the graph must not be searched.
struct HeapGraph
{
    MappedArray<HeapNode> nodes;
    MappedArray<uintptr_t> references;
    bool complete = true;
};

MonoProfilerHandle s_Profiler = nullptr;
// Hands the state to the profiler callback. It is set only around the collection in
// ScriptingLivenessEnd, so the callback ignores other collections.
ScriptingLivenessState* s_Active = nullptr;

constexpr int32_t kInitialRootCapacity = 64;
}

struct ScriptingLivenessState
{
    MonoClass* filter;
    int32_t batchCapacity;
    ScriptingLivenessReportCallback report;
    void* userData;
    ScriptingLivenessWorldCallback onWorldStopped;
    ScriptingLivenessWorldCallback onWorldStarted;
    // Roots: elements of a pinned object array, so the walk finds them behind one address.
    uint32_t rootHandle;
    // This raw pointer stays valid because rootHandle pins the array. The two must be replaced
    // together.
    MonoArray* roots;
    int32_t rootCount;
    // Limits a state to one walk, and tells ScriptingLivenessEnd whether the collection event
    // arrived at all.
    bool walked;
    bool worldStopped;
    // Set when a root array or the heap graph could not be had: the objects reported are then
    // not all the live ones.
    bool failed;
};

namespace
{
// Appends one reported chunk to the graph. If an object arrives as chunks of 100 and 20 non-null
// references, the first makes the node and the second only extends it, giving one node with a
// referenceCount of 120.
int WalkObject(MonoObject* object, MonoClass* klass, uintptr_t size, uintptr_t count, MonoObject** references, uintptr_t* offsets, void* data)
{
    HeapGraph& graph = *static_cast<HeapGraph*>(data);
    const uintptr_t address = reinterpret_cast<uintptr_t>(object);
    // An object with many references is reported in consecutive chunks.
    const bool continues = graph.nodes.size() != 0 && graph.nodes[graph.nodes.size() - 1].address == address;
    // The slice starts at the current end of references. A failed push clears complete, which also
    // keeps the loop below from touching a node that was not added.
    if (!continues && !graph.nodes.push_back(HeapNode{address, klass, graph.references.size(), 0}))
        graph.complete = false;
    for (uintptr_t i = 0; i < count && graph.complete; ++i)
    {
        if (references[i] == nullptr)
            continue;
        if (!graph.references.push_back(reinterpret_cast<uintptr_t>(references[i])))
            graph.complete = false;
        else
            ++graph.nodes[graph.nodes.size() - 1].referenceCount;
    }
    return 0;
}

// Binary search, valid only once the nodes are sorted by address. Returns -1 unless the address is
// exactly that of a walked object.
int64_t FindNode(HeapGraph& graph, uintptr_t address)
{
    HeapNode* begin = graph.nodes.data();
    HeapNode* end = begin + graph.nodes.size();
    HeapNode* found = std::lower_bound(begin, end, address, [](const HeapNode& node, uintptr_t value) { return node.address < value; });
    return found != end && found->address == address ? found - begin : -1;
}

// Walks the heap, searches it from the root array and reports the reachable objects of the
// filter class in batches.
void ReportLiveObjects(ScriptingLivenessState& state)
{
    HeapGraph graph;
    mono_gc_walk_heap(0, WalkObject, &graph);
    if (!graph.complete)
    {
        state.failed = true;
        return;
    }
    // FindNode needs address order. Sorting moves whole nodes and leaves references alone, so each
    // slice still belongs to its node.
    std::sort(
        graph.nodes.data(), graph.nodes.data() + graph.nodes.size(), [](const HeapNode& a, const HeapNode& b) { return a.address < b.address; });

    // One flag per node, parallel to the sorted order, so it can be filled only after the sort.
    MappedArray<uint8_t> visited;
    for (size_t i = 0; i < graph.nodes.size(); ++i)
        if (!visited.push_back(0))
        {
            state.failed = true;
            return;
        }
    MappedArray<size_t> pending;
    MappedArray<ScriptingObjectPtr> batch;
    const int64_t rootNode = FindNode(graph, reinterpret_cast<uintptr_t>(state.roots));
    if (rootNode < 0 || !pending.push_back(static_cast<size_t>(rootNode)))
    {
        state.failed = true;
        return;
    }
    // The root array is marked but never tested against the filter, so it is not reported itself.
    visited[rootNode] = 1;
    size_t next = 0;
    // Breadth-first search: pending is only appended to and next is its read position. A node
    // enters once, when its flag is set, so cycles end.
    while (next < pending.size())
    {
        const HeapNode node = graph.nodes[pending[next++]];
        for (size_t r = 0; r < node.referenceCount; ++r)
        {
            const int64_t target = FindNode(graph, graph.references[node.firstReference + r]);
            if (target < 0 || visited[target])
                continue;
            visited[target] = 1;
            const HeapNode& reached = graph.nodes[target];
            // The last argument leaves interfaces out of the test: a class matches through its
            // chain of base classes.
            const bool reported = mono_class_is_subclass_of(reached.klass, state.filter, false);
            // A node is queued whether or not it matches the filter, since matching objects may be
            // reachable only through it. A failure here can follow batches already reported.
            if (!pending.push_back(static_cast<size_t>(target)) ||
                (reported && !batch.push_back(reinterpret_cast<ScriptingObjectPtr>(reached.address))))
            {
                state.failed = true;
                return;
            }
            if (!reported)
                continue;
            // With a capacity of 100 and 250 matches, the callback gets 100, 100 and, after the
            // search, the remaining 50.
            if (static_cast<int32_t>(batch.size()) == state.batchCapacity)
            {
                state.report(batch.data(), static_cast<int32_t>(batch.size()), state.userData);
                batch.clear();
            }
        }
    }
    if (batch.size() != 0)
        state.report(batch.data(), static_cast<int32_t>(batch.size()), state.userData);
}

void OnCollectionEvent(MonoProfiler*, MonoProfilerGCEvent event, uint32_t, mono_bool)
{
    ScriptingLivenessState* state = s_Active;
    if (state == nullptr)
        return;
    // At this event the collection is done but the threads are still stopped, so objects cannot
    // move or change during the walk.
    if (event == MONO_GC_EVENT_PRE_START_WORLD && !state->walked)
    {
        state->walked = true;
        state->worldStopped = true;
        if (state->onWorldStopped != nullptr)
            state->onWorldStopped();
        ReportLiveObjects(*state);
    }
    else if (event == MONO_GC_EVENT_POST_START_WORLD && state->worldStopped)
    {
        // Only the restart that follows the walk's own stop reaches this, so the two world
        // callbacks stay paired.
        state->worldStopped = false;
        if (state->onWorldStarted != nullptr)
            state->onWorldStarted();
    }
}

// The root array is made through the checked maker; a refused one fails the walk, after which
// no more roots are taken.
void AddRoot(ScriptingLivenessState& state, MonoObject* root)
{
    // Testing failed first matters: roots is null when the first array could not be made.
    if (root == nullptr || state.failed)
        return;
    if (state.rootCount == static_cast<int32_t>(mono_array_length(state.roots)))
    {
        // Doubles the array, 64 to 128 to 256. On failure the old array and its handle stay in
        // place for ScriptingLivenessEnd to free.
        MonoArray* grown = ScriptingArrayNew(mono_get_object_class(), sizeof(MonoObject*), 2 * state.rootCount);
        if (grown == nullptr)
        {
            state.failed = true;
            return;
        }
        // The old handle is freed only after the copy, so the old array stays pinned while it is
        // read. mono_array_setref stores through the collector's write barrier, which a plain
        // assignment would bypass.
        for (int32_t i = 0; i < state.rootCount; ++i)
            mono_array_setref(grown, i, mono_array_get(state.roots, MonoObject*, i));
        mono_gchandle_free(state.rootHandle);
        state.rootHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(grown), true);
        state.roots = grown;
    }
    mono_array_setref(state.roots, state.rootCount, root);
    ++state.rootCount;
}

// True when a field of this type holds one object pointer, which is all AddStaticRoots has room to
// read. A generic instance depends on its class: List<int> gives true, Nullable<int> false.
bool IsReferenceType(MonoType* type)
{
    switch (mono_type_get_type(type))
    {
        case MONO_TYPE_CLASS:
        case MONO_TYPE_STRING:
        case MONO_TYPE_OBJECT:
        case MONO_TYPE_SZARRAY:
        case MONO_TYPE_ARRAY: return true;
        case MONO_TYPE_GENERICINST: return !mono_class_is_valuetype(mono_class_from_mono_type(type));
        default: return false;
    }
}

void AddStaticRoots(ScriptingLivenessState& state, MonoImage* image)
{
    MonoDomain* domain = mono_domain_get();
    const int32_t classCount = ScriptingImageGetClassCount(image);
    for (int32_t c = 0; c < classCount; ++c)
    {
        MonoClass* klass = ScriptingImageGetClass(image, c);
        if (klass == nullptr || ScriptingClassIsGeneric(klass))
            continue;
        MonoVTable* vtable = nullptr;
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            const uint32_t flags = mono_field_get_flags(field);
            // Literal fields are compile-time constants with no static storage to read.
            if ((flags & kFieldAttributeStatic) == 0 || (flags & kFieldAttributeLiteral) != 0 || !IsReferenceType(mono_field_get_type(field)))
                continue;
            // The vtable is fetched at the first field that needs it, so classes without reference
            // statics never ask for one. Without it the rest of the class is skipped.
            if (vtable == nullptr && (vtable = mono_class_vtable(domain, klass)) == nullptr)
                break;
            MonoObject* value = nullptr;
            mono_field_static_get_value(vtable, field, &value);
            AddRoot(state, value);
        }
    }
}
}

void InitializeScriptingLiveness()
{
    if (s_Profiler == nullptr)
        s_Profiler = mono_profiler_create(nullptr);
}

// Starts a walk. The caller then adds roots and must finish with ScriptingLivenessEnd, which frees
// the state. A refused root array still returns a state, already marked failed.
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int32_t maxCount, ScriptingLivenessReportCallback report, void* userData,
                                               ScriptingLivenessWorldCallback onWorldStopped, ScriptingLivenessWorldCallback onWorldStarted)
{
    ScriptingLivenessState* state = VZ_NEW(ScriptingLivenessState, kMemScriptingNativeRuntime)();
    state->filter = filter;
    // At least 1, because the flush compares for equality after a push and a size of 0 would never
    // match.
    state->batchCapacity = maxCount > 0 ? maxCount : 1;
    state->report = report;
    state->userData = userData;
    state->onWorldStopped = onWorldStopped;
    state->onWorldStarted = onWorldStarted;
    state->roots = ScriptingArrayNew(mono_get_object_class(), sizeof(MonoObject*), kInitialRootCapacity);
    state->rootHandle = state->roots != nullptr ? mono_gchandle_new(reinterpret_cast<MonoObject*>(state->roots), true) : 0;
    state->rootCount = 0;
    state->walked = false;
    state->worldStopped = false;
    state->failed = state->roots == nullptr;
    return state;
}

void ScriptingLivenessFromRoot(ScriptingLivenessState* state, ScriptingObjectPtr root)
{
    AddRoot(*state, root);
}

// Adds the static reference fields of each loaded assembly image as roots. Without a manager it
// adds none.
void ScriptingLivenessFromStatics(ScriptingLivenessState* state)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return;
    for (int32_t i = 0; i < manager->GetAssemblyCount(); ++i)
        if (ScriptingImagePtr image = manager->GetAssemblyImage(i))
            AddStaticRoots(*state, image);
}

// Runs the walk and deletes the state, which must not be used afterwards. Returns false if the
// reported objects may be incomplete.
bool ScriptingLivenessEnd(ScriptingLivenessState* state)
{
    // With no filter or no callback there is nothing to report, so the collection is skipped and
    // that alone does not count as failure.
    const bool wanted = state->filter != nullptr && state->report != nullptr;
    if (wanted && !state->failed && s_Profiler != nullptr)
    {
        // The state has to be in place before the collection starts, since the walk and its
        // reports happen inside ScriptingGCCollect.
        s_Active = state;
        mono_profiler_set_gc_event_callback(s_Profiler, OnCollectionEvent);
        ScriptingGCCollect();
        mono_profiler_set_gc_event_callback(s_Profiler, nullptr);
        s_Active = nullptr;
    }
    // Read after the collection, because the walk itself can set failed, and before the state is
    // deleted.
    const bool complete = !state->failed && (!wanted || state->walked);
    if (state->rootHandle != 0)
        mono_gchandle_free(state->rootHandle);
    VZ_DELETE(state, kMemScriptingNativeRuntime);
    return complete;
}
