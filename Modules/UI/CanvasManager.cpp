#include "Modules/UI/CanvasManager.h"
#include <algorithm>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasRenderer.h"

namespace
{
UI::CanvasManager* s_CanvasManager = nullptr;

// Walking towards the root: the order of the first canvas that overrides sorting, else the
// root's (whose own flag is not consulted).
int32_t EffectiveSortingOrder(const UI::Canvas& canvas)
{
    const UI::Canvas* current = &canvas;
    while (current->GetParentCanvas() != nullptr && !current->GetOverrideSorting())
        current = current->GetParentCanvas();
    return current->GetSortingOrder();
}
}

namespace UI
{
CanvasManager* GetCanvasManager()
{
    return s_CanvasManager;
}

CanvasManager::CanvasManager() = default;
CanvasManager::~CanvasManager() = default;

void CanvasManager::Initialize()
{
    if (s_CanvasManager == nullptr)
        s_CanvasManager = new (NewWithLabel(sizeof(CanvasManager), kMemRenderer, 16, VZ_SOURCE_UNIT, __LINE__)) CanvasManager();
}

void CanvasManager::Cleanup()
{
    VZ_DELETE(s_CanvasManager, kMemRenderer);
    s_CanvasManager = nullptr;
}

bool CanvasManager::IsListed(const Canvas& canvas) const
{
    return std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) != m_Canvases.end();
}

void CanvasManager::AddCanvas(Canvas& canvas)
{
    if (IsListed(canvas))
        return;
    size_t position = m_Canvases.size();
    if (canvas.GetEffectiveRenderMode() == Canvas::kScreenSpaceOverlay)
    {
        const int32_t order = EffectiveSortingOrder(canvas);
        for (size_t i = 0; i < m_Canvases.size(); ++i)
        {
            if (EffectiveSortingOrder(*m_Canvases[i]) > order)
            {
                position = i;
                break;
            }
        }
    }
    m_Canvases.insert(m_Canvases.begin() + position, &canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (found == m_Canvases.end())
        return;
    m_Canvases.erase(found);
    m_DirtyRenderers.erase(&canvas);
}

bool CanvasManager::CompareCanvases(const Canvas& a, const Canvas& b)
{
    const int32_t modeA = a.GetEffectiveRenderMode();
    const int32_t modeB = b.GetEffectiveRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == Canvas::kScreenSpaceCamera && a.GetRootCanvas().GetPlaneDistance() != b.GetRootCanvas().GetPlaneDistance())
        return a.GetRootCanvas().GetPlaneDistance() > b.GetRootCanvas().GetPlaneDistance();
    if (modeA == Canvas::kScreenSpaceOverlay)
    {
        const int32_t orderA = EffectiveSortingOrder(a);
        const int32_t orderB = EffectiveSortingOrder(b);
        if (orderA != orderB)
            return orderA < orderB;
    }
    return a.GetInstanceID() < b.GetInstanceID();
}

void CanvasManager::SortCanvases()
{
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(), [](const Canvas* a, const Canvas* b) { return CompareCanvases(*a, *b); });
}

int32_t CanvasManager::GetCanvasRenderOrder(const Canvas& canvas) const
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    return static_cast<int32_t>(found - m_Canvases.begin());
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr || canvas->GetGameObject() == nullptr || !canvas->GetGameObject()->IsActive())
        return;
    m_DirtyRenderers[canvas].insert(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    auto found = m_DirtyRenderers.find(canvas);
    if (found != m_DirtyRenderers.end())
        found->second.erase(&renderer);
}

void CanvasManager::RemoveDirtyCanvas(Canvas& canvas)
{
    m_DirtyRenderers.erase(&canvas);
}

void CanvasManager::SyncDirtyRenderers(JobFence& fence, Canvas& canvas)
{
    auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end())
        return;
    // Taken out first: a renderer that marks itself again while syncing waits for the next sync.
    RendererSet renderers;
    renderers.swap(found->second);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncToRecords(fence);
}

size_t CanvasManager::GetDirtyRendererCount(const Canvas& canvas) const
{
    auto found = m_DirtyRenderers.find(&canvas);
    return found != m_DirtyRenderers.end() ? found->second.size() : 0;
}

bool CanvasManager::IsRendererDirty(const Canvas& canvas, const CanvasRenderer& renderer) const
{
    auto found = m_DirtyRenderers.find(&canvas);
    return found != m_DirtyRenderers.end() && found->second.count(const_cast<CanvasRenderer*>(&renderer)) != 0;
}
}
