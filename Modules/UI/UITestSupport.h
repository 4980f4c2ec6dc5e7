#pragma once
// Test support for the UI module: an asset class standing in for textures and meshes, the asset
// services over it (with a render pipeline that can be switched on), a component that counts the
// UI messages its game object receives, and a scene fixture that builds canvases and renderers.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasAssetServices.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/NamedObject.h"

// An asset the test services read as a texture or as a mesh.
class TestUIAsset : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(TestUIAsset, NamedObject)
    explicit TestUIAsset(MemLabelId label)
        : NamedObject(label)
    {
    }
};

// Counts the UI messages its game object receives.
class TestUIMessageCounter : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(TestUIMessageCounter, Vuzad::Component)
    explicit TestUIMessageCounter(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
    static void InitializeClass();
    std::map<std::string, int> received;
    int Count(const char* message) const
    {
        auto found = received.find(message);
        return found != received.end() ? found->second : 0;
    }
};

// Textures and meshes by object; the pipeline answers while it has a material.
class TestCanvasAssetServices : public UI::CanvasAssetServices
{
public:
    struct MeshInfo
    {
        bool readable = true;
        int32_t subMeshCount = 1;
        AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.0f));
        SharedMeshData* data = nullptr;
    };

    TestCanvasAssetServices() { UI::SetCanvasAssetServices(this); }
    ~TestCanvasAssetServices() override;

    bool GetTextureInfo(Object& texture, UI::CanvasTextureInfo& out) override;
    bool IsMesh(Object& object) override { return meshes.count(&object) != 0; }
    bool IsMeshReadable(Object& mesh) override { return meshes[&mesh].readable; }
    int32_t GetSubMeshCount(Object& mesh) override { return meshes[&mesh].subMeshCount; }
    AABB GetMeshLocalBounds(Object& mesh) override { return meshes[&mesh].bounds; }
    SharedMeshData* AcquireSharedMeshData(Object& mesh) override;
    Shader* FindShader(const core::string& name) override { return nullptr; }
    Material* GetRenderPipelineDefaultMaterial(int32_t kind) override
    {
        pipelineRequests.push_back(kind);
        return pipelineMaterial;
    }

    // A mesh whose sub-meshes have the given vertex and index counts each.
    void AddMesh(Object& mesh, int32_t subMeshCount, uint32_t vertexCount, uint32_t indexCount, bool readable = true);

    std::map<Object*, UI::CanvasTextureInfo> textures;
    std::map<Object*, MeshInfo> meshes;
    Material* pipelineMaterial = nullptr;
    std::vector<int32_t> pipelineRequests;
};

// A camera the test render services answer for: a perspective view along the transform's forward
// axis with a vertical field of view, over a pixel rectangle.
struct TestUICamera
{
    Transform* transform = nullptr;
    Rectf pixelRect = Rectf(0.0f, 0.0f, 800.0f, 600.0f);
    float fieldOfView = 60.0f;
    Vector3f viewOffset = Vector3f(0.0f, 0.0f, 1.0f);
    bool activeAndEnabled = true;
    int32_t targetDisplay = 0;
};

// Cameras by instance ID, the render manager's two lists, extra displays and the one-frame
// renderers canvases hand over (owned and deleted here).
class TestCanvasRenderServices : public UI::CanvasRenderServices
{
public:
    struct Emitted
    {
        Camera* camera;
        BaseRenderer* renderer;
        uint32_t layer;
        AABB bounds;
    };

    TestCanvasRenderServices() { UI::SetCanvasRenderServices(this); }
    ~TestCanvasRenderServices() override;
    // The Camera canvases see for the instance ID.
    Camera* AddCamera(InstanceID id, const TestUICamera& camera);
    TestUICamera& Get(Camera& camera) { return *reinterpret_cast<TestUICamera*>(&camera); }
    void ClearRenderers();

    Camera* ResolveCamera(InstanceID id) override;
    Transform* GetCameraTransform(Camera& camera) override { return Get(camera).transform; }
    bool IsCameraActiveAndEnabled(Camera& camera) override { return Get(camera).activeAndEnabled; }
    int32_t GetCameraTargetDisplay(Camera& camera) override { return Get(camera).targetDisplay; }
    Rectf GetCameraPixelRect(Camera& camera) override { return Get(camera).pixelRect; }
    Vector2f GetFrustumSizeAtDistance(Camera& camera, float distance) override;
    Vector3f GetViewOffsetAtUnitDistance(Camera& camera) override { return Get(camera).viewOffset; }
    Ray ScreenPointToRay(Camera& camera, const Vector2f& screenPoint) override;
    void GetCameras(CameraList list, dynamic_array<Camera*>& out) override;
    void AddIntermediateRenderer(Camera* camera, BaseRenderer* renderer, uint32_t layer, const AABB& bounds) override
    {
        emitted.push_back({camera, renderer, layer, bounds});
    }
    int32_t GetDisplayCount() override { return int32_t(displays.size()); }
    Vector2f GetDisplaySize(int32_t display) override { return displays[size_t(display)]; }
    bool IsVRDeviceActive() override { return vrActive; }

    std::map<InstanceID, std::unique_ptr<TestUICamera>> cameras;
    std::vector<Camera*> lists[2];
    // Display sizes by index; index 0 is the screen manager's and is not read.
    std::vector<Vector2f> displays;
    std::vector<Emitted> emitted;
    bool vrActive = false;
};

class UITest : public SceneGraphTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a RectTransform under parent (a root when null).
    GameObject& NewUIObject(const char* name, GameObject* parent = nullptr, bool active = true);
    // Added the way the engine adds components, which also tells the transform about them.
    UI::Canvas& AddCanvas(GameObject& gameObject);
    UI::CanvasRenderer& AddRenderer(GameObject& gameObject);
    TestUIAsset& NewAsset(const char* name);
    // Writes the canvas's fields, changes the named numbers and reads them back.
    static void SetCanvasFields(UI::Canvas& canvas, const std::map<std::string, double>& values);
    static UI::CanvasManager& Manager() { return *UI::GetCanvasManager(); }
    static bool IsNestedIn(const UI::Canvas& child, const UI::Canvas& parent);

    TestCanvasAssetServices m_Services;
    TestConsoleCapture m_Console;
    std::vector<InstanceID> m_Assets;
};
