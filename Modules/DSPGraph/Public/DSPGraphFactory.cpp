/*
 * Keeps graphs in an array and writes each one's index into its handle's id, so lookup is a direct
 * index. Destroying a graph nulls its entry without shrinking the array, which keeps the other
 * handles' indices right and leaves a gap for a later creation. Shutdown destroys the graphs that
 * remain before the handle list that issued their handles.
 */
#include "Modules/DSPGraph/Public/DSPGraphFactory.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<DSPGraphFactory> s_Factory(kMemAudio, 16, "Audio", "DSPGraphFactory");
}

DSPGraphFactory& GetDSPGraphFactory()
{
    return *s_Factory.Get();
}

DSPGraphFactory* GetDSPGraphFactoryIfCreated()
{
    return s_Factory.GetIfCreated();
}

DSPGraphFactory::DSPGraphFactory(MemLabelId)
    : m_Graphs(kMemAudio)
    , m_Handles(new (AllocateWithLabel(sizeof(DSPHandleFreeList), alignof(DSPHandleFreeList), kMemAudio, kAllocateOptionNone,
                                       "Modules/DSPGraph/Public/DSPGraphFactory", 15)) DSPHandleFreeList(kMemAudio))
{
}

DSPGraphFactory::~DSPGraphFactory()
{
    Shutdown();
}

DSPHandle DSPGraphFactory::CreateGraph()
{
    DSPHandle handle = m_Handles->Issue();
    size_t index = 0;
    // With entries {A, null, C} this stops at 1 and reuses the gap; with none free, index equals
    // the size and an entry is appended.
    while (index < m_Graphs.size() && m_Graphs[index] != nullptr)
        ++index;
    if (index == m_Graphs.size())
        m_Graphs.push_back(nullptr);
    handle.node->id = int32_t(index);
    m_Graphs[index] = VZ_NEW(DSPGraph, kMemAudio)(handle);
    return handle;
}

DSPGraph* DSPGraphFactory::GetGraph(const DSPHandle& handle) const
{
    return m_Graphs[size_t(handle.Index())];
}

void DSPGraphFactory::DestroyGraph(DSPHandle handle)
{
    const size_t index = size_t(handle.Index());
    DSPGraph* graph = m_Graphs[index];
    graph->Dispose();
    graph->Destroy();
    VZ_DELETE(graph, kMemAudio);
    m_Graphs[index] = nullptr;
    // The by-value parameter matters here: Shutdown passes the graph's own handle member, which
    // was deleted with the graph above.
    m_Handles->Release(handle);
}

void DSPGraphFactory::DisposeAll()
{
    for (DSPGraph* graph : m_Graphs)
        if (graph != nullptr)
            graph->Dispose();
}

size_t DSPGraphFactory::GetGraphCount() const
{
    size_t count = 0;
    for (DSPGraph* graph : m_Graphs)
        count += graph != nullptr;
    return count;
}

void DSPGraphFactory::Shutdown()
{
    // A null list marks a finished shutdown, so the destructor does nothing after an explicit
    // call.
    if (m_Handles == nullptr)
        return;
    bool destroyed = false;
    for (DSPGraph* graph : m_Graphs)
        if (graph != nullptr)
        {
            // This only nulls the entry and never resizes the array, so the loop stays valid.
            DestroyGraph(graph->GetHandle());
            destroyed = true;
        }
    if (destroyed)
        ErrorString("One or more DSPGraph's still exists on shutdown, destroy all graphs before program shutdown");
    m_Handles->~DSPHandleFreeList();
    FreeWithLabel(m_Handles, kMemAudio);
    m_Handles = nullptr;
    m_Graphs.free_storage();
}
