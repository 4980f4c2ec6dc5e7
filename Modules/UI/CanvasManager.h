#pragma once
// The one registry of canvases: the ordered list of canvases that draw (root canvases and those
// that override sorting) and, per canvas, the set of canvas renderers with pending changes. The
// canvas class's initialisation creates it and its clean-up destroys it. Main thread.
#include <cstdint>
#include <map>
#include <set>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    CanvasManager();
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;
    virtual CanvasManager* GetManager() { return this; }
    virtual ~CanvasManager();

    // Creates the manager and makes it the global one; Cleanup destroys it.
    static void Initialize();
    static void Cleanup();

    // Canvas list. An overlay canvas is inserted before the first listed canvas whose effective
    // sorting order is larger, any other canvas appended; a listed canvas is not added again.
    void AddCanvas(Canvas& canvas);
    // Also drops the canvas's dirty renderers; an unlisted canvas changes nothing.
    void RemoveCanvas(Canvas& canvas);
    void SortCanvases();
    // The canvas's position in the list, the list's length when absent.
    int32_t GetCanvasRenderOrder(const Canvas& canvas) const;
    bool IsListed(const Canvas& canvas) const;
    const dynamic_array<Canvas*>& GetCanvases() const { return m_Canvases; }
    // Whether a draws before b: overlay, then camera, then world canvases; camera canvases by
    // plane distance (farther first), overlay canvases by effective sorting order; then by
    // instance ID.
    static bool CompareCanvases(const Canvas& a, const Canvas& b);

    // Dirty renderers: recorded only while the canvas's game object is active; a null canvas is
    // ignored.
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void RemoveDirtyCanvas(Canvas& canvas);
    // Syncs every dirty renderer of the canvas into its records, then empties the canvas's set.
    void SyncDirtyRenderers(JobFence& fence, Canvas& canvas);
    size_t GetDirtyRendererCount(const Canvas& canvas) const;
    bool IsRendererDirty(const Canvas& canvas, const CanvasRenderer& renderer) const;

private:
    template<typename T>
    using Allocator = MemLabelAllocator<T, kMemRendererId>;
    typedef std::set<CanvasRenderer*, std::less<CanvasRenderer*>, Allocator<CanvasRenderer*>> RendererSet;
    typedef std::map<const Canvas*, RendererSet, std::less<const Canvas*>, Allocator<std::pair<const Canvas* const, RendererSet>>> DirtyMap;

    dynamic_array<Canvas*> m_Canvases{kMemRenderer};
    DirtyMap m_DirtyRenderers;
};

// Null outside the canvas class's lifetime.
CanvasManager* GetCanvasManager();
}
