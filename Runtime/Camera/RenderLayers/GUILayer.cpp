/*
 * Keeps a global set of GUI element instance IDs, and draws and hit-tests the elements they stand
 * for. An element that joins or leaves only appends to a pending list; RenderGUILayer folds that
 * list into the set before drawing, so HitTest sees the membership as of the last render. IDs are
 * resolved again at each use, and one that no longer resolves is passed over. The registry lives
 * from InitializeClass to CleanupClass; without it, queueing, rendering and hit testing do
 * nothing.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include <algorithm>
#include <set>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/MemoryPool.h"

VZ_DEFINE_OBJECT_CLASS(GUIElement)
VZ_DEFINE_OBJECT_CLASS(GUILayer)

namespace
{
constexpr int kElementPoolBlockSize = 32;
constexpr int kElementPoolChunkSize = 32 * 1024;
// Layer 2 never takes hits.
constexpr uint32_t kIgnoreRaycastLayerMask = 1u << 2;

// Set nodes come from one pool of fixed-size blocks (32 bytes, or the node's size where a node is
// larger), made with the first node; any other request goes to the label's heap.
MemoryPool* s_ElementPool = nullptr;

template<typename T>
struct ElementPoolAllocator
{
    using value_type = T;
    ElementPoolAllocator() = default;
    // std::set rebinds the allocator to its own node type and converts between the two, so this
    // constructor has to exist; there is no state to copy.
    template<typename U>
    ElementPoolAllocator(const ElementPoolAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        // The pool is sized by the first single-node request, so a later, larger type can fail to
        // fit and takes the heap path below.
        if (count == 1 && s_ElementPool == nullptr)
            s_ElementPool = VZ_NEW(MemoryPool, kMemPoolAlloc)(
                kMemPoolAlloc, false, "MemPoolAlloc", std::max(kElementPoolBlockSize, int(sizeof(T))), kElementPoolChunkSize);
        // The count is tested first: an array request may arrive before there is a pool to ask for
        // its block size.
        if (count != 1 || sizeof(T) > size_t(s_ElementPool->GetBlockSize()))
            return static_cast<T*>(VZ_MALLOC(kMemPoolAlloc, count * sizeof(T)));
        return static_cast<T*>(s_ElementPool->Allocate(sizeof(T)));
    }
    void deallocate(T* pointer, size_t count)
    {
        // Mirrors the choice in allocate, so that memory goes back to where it came from. Both
        // conditions must change together.
        if (count != 1 || s_ElementPool == nullptr || sizeof(T) > size_t(s_ElementPool->GetBlockSize()))
            VZ_FREE(kMemPoolAlloc, pointer);
        else
            s_ElementPool->Deallocate(pointer);
    }
    template<typename U>
    bool operator==(const ElementPoolAllocator<U>&) const
    {
        // The pool is global, so one allocator can free what another allocated, which is what
        // equality promises to the containers.
        return true;
    }
};

struct PendingElementChange
{
    bool add;
    InstanceID element;
};

struct GUIElementRegistry
{
    std::set<InstanceID, std::less<InstanceID>, ElementPoolAllocator<InstanceID>> elements;
    dynamic_array<PendingElementChange> pending{kMemPoolAlloc};

    // Changes are applied in the order they were queued, so the last one for an ID wins: add,
    // remove, add leaves it present. Adding an ID twice or erasing an absent one has no effect.
    void ApplyPendingChanges()
    {
        for (const PendingElementChange& change : pending)
        {
            if (change.add)
                elements.insert(change.element);
            else
                elements.erase(change.element);
        }
        pending.clear();
    }
};
GUIElementRegistry* s_Registry = nullptr;

// A change made while there is no registry is dropped, not kept for a later one.
void QueueElementChange(bool add, InstanceID element)
{
    if (s_Registry != nullptr)
        s_Registry->pending.push_back(PendingElementChange{add, element});
}

// An element without a game object or transform sorts and hit-tests as z 0.
float LocalZ(GUIElement& element)
{
    GameObject* gameObject = element.GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// Layer 4 tests bit 1 << 4 of the mask. The shift needs a layer from 0 to 31; an element without a
// game object is in no mask.
bool InLayerMask(const GUIElement& element, uint32_t mask)
{
    const GameObject* gameObject = element.GetGameObject();
    return gameObject != nullptr && (mask & (1u << gameObject->GetLayer())) != 0;
}
}

void GUIElement::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<GUIElement>(row, true));
}

void GUIElement::AddToManager()
{
    QueueElementChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    QueueElementChange(false, GetInstanceID());
}

void GUILayer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<GUILayer>(row, false);
    // These hooks create and destroy the registry that elements of every GUIElement class share.
    registration.initializeClass = &GUILayer::InitializeClass;
    registration.cleanupClass = &GUILayer::CleanupClass;
    RegisterClassType(registration);
}

void GUILayer::InitializeClass()
{
    // A repeated call keeps the existing registry with its elements and pending changes.
    if (s_Registry != nullptr)
        return;
    s_Registry = VZ_NEW(GUIElementRegistry, kMemPoolAlloc)();
}

void GUILayer::CleanupClass()
{
    // The registry goes first: its set hands its nodes back to the pool, which must still exist
    // then. With the pool already gone, deallocate would pass pool blocks to the heap.
    VZ_DELETE(s_Registry, kMemPoolAlloc);
    s_Registry = nullptr;
    if (s_ElementPool != nullptr)
        VZ_DELETE(s_ElementPool, kMemPoolAlloc);
    // Cleared so that the first node after a new InitializeClass makes a fresh pool.
    s_ElementPool = nullptr;
}

void GUILayer::RenderGUILayer(uint32_t cullingMask, ShaderPassContext& passContext, const Rectf& cameraScreenRect)
{
    if (s_Registry == nullptr)
        return;
    s_Registry->ApplyPendingChanges();
    if (s_Registry->elements.empty())
        return;
    struct Entry
    {
        GUIElement* element;
        float z;
    };
    // Elements and their z are gathered before anything draws, so an element that is enabled or
    // disabled from within RenderGUIElement only queues a change for the next render and does not
    // disturb these loops.
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.reserve(s_Registry->elements.size());
    for (InstanceID id : s_Registry->elements)
        if (GUIElement* element = PPtr<GUIElement>(id).Get())
            entries.push_back(Entry{element, LocalZ(*element)});
    // The greatest z is drawn last, over the others, and is also the one HitTest prefers.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });
    for (const Entry& entry : entries)
        if (InLayerMask(*entry.element, cullingMask))
            entry.element->RenderGUIElement(cameraScreenRect, passContext);
}

GUIElement* GUILayer::HitTest(GUILayer& layer, const Vector2f& screenPosition)
{
    GameObject* gameObject = layer.GetGameObject();
    Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr || s_Registry == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated range check so that a NaN coordinate is rejected too. The upper bounds
    // are exclusive: a viewport x of exactly 1 is outside.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    int32_t width = 0, height = 0;
    QueryScreenSize(width, height);
    // Viewport fractions become screen pixels: 0.45 on a screen 100 wide gives 45.
    const float x = viewport.x * float(width);
    const float y = viewport.y * float(height);
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerMask;
    const Rectf cameraRect = camera->GetPixelRect();
    GUIElement* hit = nullptr;
    float hitZ = 0.0f;
    for (InstanceID id : s_Registry->elements)
    {
        GUIElement* element = PPtr<GUIElement>(id).Get();
        if (element == nullptr || !InLayerMask(*element, mask))
            continue;
        const Rectf rect = element->GetScreenRect(cameraRect);
        // Half-open on both axes, so that rects sharing an edge never both claim a point: x 40
        // with width 10 takes 40 up to, but not including, 50.
        if (!(rect.x <= x && x < rect.x + rect.width && rect.y <= y && y < rect.y + rect.height))
            continue;
        // Walking in ID order, only a greater z replaces a hit: equal z keeps the smaller ID.
        const float z = LocalZ(*element);
        // hitZ means nothing until there is a hit; testing hit first lets an element with a
        // negative z become the first candidate.
        if (hit == nullptr || z > hitZ)
            hit = element, hitZ = z;
    }
    return hit;
}
