#pragma once
// Test renderers and fixtures of the render-node, renderer-scene and culling tests: a renderer
// that flattens itself with the base steps and records what the scene tells it, and the job
// system for the tests that run jobs.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"

namespace culling_test
{
// A kind that registers no render-node preparers: its nodes come from AddAsRenderNode.
constexpr RendererType kPlainRendererType = kRendererSkinnedMesh;

class TestRenderer : public BaseRenderer
{
public:
    explicit TestRenderer(RendererType type = kPlainRendererType, uint32_t layer = 0, RendererScene* scene = nullptr)
        : BaseRenderer(type)
        , m_Layer(layer)
        , m_Scene(scene)
    {
    }

    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override
    {
        if (m_Drop)
            return kDropNode;
        RenderNode& node = queue.GetNode(int32_t(args.nodeIndex));
        FlattenBasicData(*this, args.lodFade, node);
        FlattenCustomProps(&m_CustomProperties, m_CustomProperties != nullptr ? 1 : 0, *args.allocator, node);
        node.rendererInstanceID = m_InstanceID;
        ClearProbeData(node);
        FlattenMaterials(*this, *args.allocator, node);
        node.customData = nullptr;
        node.executeCallback = nullptr;
        node.executeCallback2 = nullptr;
        node.batchedExecuteCallback = nullptr;
        node.cleanupCallback = nullptr;
        return args.nodeIndex;
    }
    uint32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return int32_t(m_Materials.size()); }
    InstanceID GetMaterial(int32_t index) const override { return m_Materials[index]; }

    void SetSceneHandle(int32_t handle) override { m_Handle = handle; }
    void BecameVisible() override { m_Events.push_back("OnBecameVisible"); }
    void BecameInvisible() override { m_Events.push_back("OnBecameInvisible"); }
    // As the renderer component does: in the scene while it wants to be.
    void RefreshSceneRegistration(bool activating) override
    {
        if (m_WantsScene && m_Handle < 0)
            m_Handle = m_Scene->AddRenderer(*this);
    }
    void SendWillRenderObject() override
    {
        m_Events.push_back("OnWillRenderObject");
        if (m_OnWillRenderObject)
            m_OnWillRenderObject();
    }

    void Enter()
    {
        m_WantsScene = true;
        RefreshSceneRegistration(true);
    }
    void Leave()
    {
        m_WantsScene = false;
        if (m_Handle >= 0)
            m_Scene->RemoveRenderer(m_Handle);
        else
            m_Scene->CancelPendingAddition(*this);
        m_Handle = -1;
    }

    uint32_t m_Layer;
    RendererScene* m_Scene;
    std::vector<InstanceID> m_Materials;
    InstanceID m_InstanceID = 0;
    int32_t m_Handle = -1;
    bool m_WantsScene = false;
    bool m_Drop = false;
    std::vector<std::string> m_Events;
    std::function<void()> m_OnWillRenderObject;
};

// The job system with the machine's workers (at least one on any machine the tests run on).
class JobSystemTest : public testing::Test
{
protected:
    void SetUp() override { InitializeJobSystem(); }
    void TearDown() override
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
};
}
