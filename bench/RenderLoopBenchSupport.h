#pragma once
// What the render-loop benchmarks share: a count of the draws the nodes receive, the memory
// device without per-draw sheets and debug groups, nodes of one material slot that count their
// draws, and a camera on a game object of its own (looking down +z from the origin).
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "bench/MemoryGfxDevice.h"

inline int64_t& BenchDrawCount()
{
    static int64_t s_Count = 0;
    return s_Count;
}
inline void CountBenchDraw(const RenderNode*, uint32_t, uint32_t, int32_t)
{
    ++BenchDrawCount();
}
inline void CountBenchBatch(const RenderNode*, const RenderNodeBatch& batch, uint32_t)
{
    BenchDrawCount() += batch.count;
}

class QuietLoopDevice : public QuietMemoryGfxDevice
{
public:
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override {}
    void PushDebugGroup(const ProfilerMarker&) override {}
    void PopDebugGroup() override {}
};

template<typename T>
T& ProduceBenchObject()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// A zeroed node at the position (a cube of the half extent) drawing the slot's material through
// the counting callbacks.
inline void InitBenchNode(RenderNode& node, RenderNodeMaterial* slot, const Vector3f& position, float extent)
{
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.worldMatrix.SetTranslate(position);
    node.prevWorldMatrix = node.worldMatrix;
    node.worldAABB = AABB(position, Vector3f(extent, extent, extent));
    node.lightmapIndex = node.dynamicLightmapIndex = 0xFFFF;
    node.lightmapST = node.dynamicLightmapST = Vector4f(1, 1, 0, 0);
    node.sortingGroup = 0xFFFFF000u;
    node.sortingKey = 0x80008000u;
    node.materials = slot;
    node.materialCount = 1;
    node.batchingFlags = 1;
    node.executeCallback = &CountBenchDraw;
    node.batchedExecuteCallback = &CountBenchBatch;
}

// A camera with its default values on an active game object of its own; destroyed with it.
class BenchCamera
{
public:
    BenchCamera()
    {
        m_GameObject = &ProduceBenchObject<GameObject>();
        m_GameObject->AddComponentInternal(ProduceBenchObject<Transform>());
        m_Camera = &ProduceBenchObject<Camera>();
        m_GameObject->AddComponentInternal(*m_Camera);
        m_Camera->Reset();
        m_GameObject->Activate();
    }
    ~BenchCamera()
    {
        m_GameObject->Deactivate(0);
        std::vector<Vuzad::Component*> components;
        for (const ComponentPair& pair : m_GameObject->GetComponentPairs())
            components.push_back(pair.component);
        for (Vuzad::Component* component : components)
            DestroySingleObject(component);
        DestroySingleObject(m_GameObject);
    }
    BenchCamera(const BenchCamera&) = delete;
    BenchCamera& operator=(const BenchCamera&) = delete;
    Camera& Get() const { return *m_Camera; }

private:
    GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
};
