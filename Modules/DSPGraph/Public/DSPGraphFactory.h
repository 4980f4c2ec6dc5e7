#pragma once
// The process's audio graphs by handle: created on first use, destroyed at engine cleanup with
// one complaint when any graph was left alive.
#include "Modules/DSPGraph/Public/DSPGraph.h"

class DSPGraphFactory
{
public:
    explicit DSPGraphFactory(MemLabelId label);
    // Shutdown.
    ~DSPGraphFactory();
    DSPGraphFactory(const DSPGraphFactory&) = delete;
    DSPGraphFactory& operator=(const DSPGraphFactory&) = delete;

    // A new graph (label "Audio") in the first free entry; its handle is the graph's own.
    DSPHandle CreateGraph();
    // The entry at the handle's id.
    DSPGraph* GetGraph(const DSPHandle& handle) const;
    // Dispose, destroy and free the graph; the handle (which must be a graph's) is released.
    void DestroyGraph(DSPHandle handle);
    // Every graph disposed (the engine's flush events).
    void DisposeAll();
    // Every graph left destroyed, with one error when there was any.
    void Shutdown();
    size_t GetGraphCount() const;

private:
    dynamic_array<DSPGraph*> m_Graphs;
    DSPHandleFreeList* m_Handles;
};

// The factory, made when missing; or null when it was never made.
DSPGraphFactory& GetDSPGraphFactory();
DSPGraphFactory* GetDSPGraphFactoryIfCreated();
