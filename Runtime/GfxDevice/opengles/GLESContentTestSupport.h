#pragma once
// The OpenGL ES scene tests' content: the data builder writes the tests' content folder
// (TestData/Content: shipped shaders and the player fixtures' lit shaders beside the built-in
// cube and plane meshes) into a data folder at build time, and a test loads it as the player loads
// its built-in resources: through a path-name persistent manager, the extra resource file read
// completely (its shaders awake on the test's device) and the built-in meshes read by their
// local identifiers. The loaded objects are destroyed when the test's content goes, with the file
// system, the read manager and the persistent manager when they were made here. Helpers add mesh
// objects and lights to a test's objects, and a fixture holds a scene test's set-up.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/Lighting/LightTestSupport.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/opengles/GLESBlitTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#if __has_include("VzTestPaths.h")
#include "VzTestPaths.h"
#endif
#ifdef VZ_GLES_TEST_DATA
class GLESTestContent
{
public:
    // The built-in meshes' local identifiers (the content's "Meshes.json").
    static constexpr int64_t kSphereMesh = 10200;
    static constexpr int64_t kCubeMesh = 10202;
    static constexpr int64_t kPlaneMesh = 10204;
    static constexpr int64_t kIcosphereMesh = 10211;
    static constexpr int64_t kIcosahedronMesh = 10212;

    // Loads the extra resource file; false (with a test failure) when it does not load.
    bool Load()
    {
        if (GetVirtualFileSystem() == nullptr)
        {
            CreateVirtualFileSystem();
            m_MadeFileSystem = true;
        }
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            m_MadeReader = true;
        }
        if (GetPersistentManager() == nullptr)
        {
            ClassIDRemap::Build();
            CreatePathNamePersistentManager();
            m_MadeManager = true;
        }
        PersistentManager& manager = *GetPersistentManager();
        const std::string data = VZ_GLES_TEST_DATA;
        manager.SetPathRemap(kDefaultResources, (data + "/vuzad default resources").c_str());
        manager.SetPathRemap(kExtraResources, (data + "/Resources/vuzad_builtin_extra").c_str());
        EXPECT_EQ(0, manager.LoadFileCompletely(kExtraResources)) << data;
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        manager.GetLoadableObjectIDs(kExtraResources, pathIDs);
        for (int64_t pathID : pathIDs)
            if (Object* object = FindRegisteredObject(manager.GetInstanceIDFromPathAndFileID(kExtraResources, pathID)))
                m_Loaded.push_back(object);
        EXPECT_FALSE(m_Loaded.empty()) << data;
        return !m_Loaded.empty();
    }
    // Destroys what was loaded or made; the managers and the file system when they were made here.
    void Unload()
    {
        for (Object* object : m_Loaded)
            DestroySingleObject(object);
        m_Loaded.clear();
        if (m_MadeManager)
        {
            DestroyPersistentManager();
            m_MadeManager = false;
        }
        if (m_MadeReader)
        {
            DestroyAsyncReadManager();
            m_MadeReader = false;
        }
        if (m_MadeFileSystem)
        {
            DestroyVirtualFileSystem();
            m_MadeFileSystem = false;
        }
    }
    // The loaded shader of the name (its parsed name, as shaders are found), or null.
    Shader* FindShader(const char* name) const
    {
        for (Object* object : m_Loaded)
            if (object->Is<Shader>() && std::strcmp(object->GetName(), name) == 0)
                return static_cast<Shader*>(object);
        return nullptr;
    }
    // A material of the shader, destroyed with the content.
    Material& NewMaterial(Shader& shader)
    {
        Material* material = Material::CreateMaterial(&shader, 0);
        m_Loaded.push_back(material);
        return *material;
    }
    // The built-in mesh of the local identifier, read from the default resources; null (with a
    // test failure) when it is not there.
    Mesh* BuiltinMesh(int64_t localIdentifier)
    {
        PersistentManager& manager = *GetPersistentManager();
        const InstanceID id = manager.GetInstanceIDFromPathAndFileID(kDefaultResources, localIdentifier);
        Object* object = FindRegisteredObject(id);
        if (object == nullptr)
        {
            object = LoadPersistentObject(id);
            if (object != nullptr)
                m_Loaded.push_back(object);
        }
        EXPECT_TRUE(object != nullptr && object->Is<Mesh>()) << localIdentifier;
        return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
    }

private:
    static constexpr const char* kDefaultResources = "library/vuzad default resources";
    static constexpr const char* kExtraResources = "resources/vuzad_builtin_extra";
    std::vector<Object*> m_Loaded;
    bool m_MadeManager = false;
    bool m_MadeFileSystem = false;
    bool m_MadeReader = false;
};

// A game object of the objects with a mesh filter of the mesh and a mesh renderer of the material,
// placed, turned and scaled, activated and awake as loading leaves it.
inline MeshRenderer& AddTestMeshObject(CameraTestObjects& objects, const char* name, Mesh& mesh, Material& material, const Vector3f& position,
                                       const Quaternionf& rotation = Quaternionf(0, 0, 0, 1), const Vector3f& scale = Vector3f(1, 1, 1))
{
    GameObject& gameObject = objects.NewGameObject(name);
    Transform& transform = CameraTestObjects::TransformOf(gameObject);
    transform.SetPosition(position);
    transform.SetRotation(rotation);
    transform.SetLocalScale(scale);
    MeshFilter& filter = objects.AddComponent<MeshFilter>(gameObject);
    MeshRenderer& renderer = objects.AddComponent<MeshRenderer>(gameObject);
    renderer.Reset();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material.GetInstanceID(), 0);
    // The filter hands its mesh to the renderer beside it.
    filter.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    gameObject.Activate();
    renderer.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    return renderer;
}

// A light of the objects, placed and turned, activated and awake as loading leaves it, then of the
// type, colour and range; shadows as the light's defaults give them.
inline Light& AddTestLight(CameraTestObjects& objects, const char* name, int32_t type, const ColorRGBAf& color, const Vector3f& position,
                           const Quaternionf& rotation, float range = 10.0f)
{
    GameObject& gameObject = objects.NewGameObject(name);
    Transform& transform = CameraTestObjects::TransformOf(gameObject);
    transform.SetPosition(position);
    transform.SetRotation(rotation);
    Light& light = objects.AddComponent<Light>(gameObject);
    light.Reset();
    gameObject.Activate();
    light.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    SetTestLight(light, type, color, range);
    return light;
}

// A scene test: the blit fixture's device and its shaders, the job system, cameras and game objects
// of the test's own, the temporary texture pool and the tests' content (loaded when a test asks).
// The device's deferred support is worked out as the player's device start-up does it, before any
// content loads (shaders keep their deferred passes only with it). The device's start-up fills the
// process's graphics caps and, through its start-up callbacks, chooses the realtime GI output
// format: both are put back as they were before the test once its device is gone.
class GLESSceneTest : public GfxDeviceGLESBlitTest, public CameraTestObjects
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        m_SavedRealtimeGIOutputFormat = GetRealtimeGIOutputFormat();
        GfxDeviceGLESBlitTest::SetUp();
        GetGraphicsCaps().AdjustDeferredSupport(kGfxRendererOpenGLES3x, 0);
        InitializeJobSystem();
        Begin();
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            RenderBufferManager::Create();
            m_MadeBuffers = true;
        }
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        End();
        TearDownScene();
        m_Content.Unload();
        if (m_GraphicsSettings != nullptr)
        {
            SetManagerPtrInTable(kGraphicsSettingsSlot, m_SavedGraphicsSettings);
            DestroySingleObject(m_GraphicsSettings);
            m_GraphicsSettings = nullptr;
        }
        if (m_Quality != nullptr)
        {
            SetManagerPtrInTable(kQualitySettingsSlot, m_SavedQuality);
            DestroySingleObject(m_Quality);
            m_Quality = nullptr;
        }
        if (m_MadeBuffers)
            RenderBufferManager::Destroy();
        StopJobSystemWorkers();
        ShutdownJobSystem();
        GfxDeviceGLESBlitTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetRealtimeGIOutputFormat(m_SavedRealtimeGIOutputFormat);
    }
    // What a fixture undoes once the scene's objects are gone, before the content goes.
    virtual void TearDownScene() {}
    // Quality settings of the six default levels with the level current, as the player's data
    // gives them, until the test ends.
    QualitySettings& UseQualityLevel(int32_t level)
    {
        m_SavedQuality = GetManagerPtrFromTable(kQualitySettingsSlot);
        m_Quality = &Produce<QualitySettings>();
        m_Quality->m_QualitySettings.clear();
        for (int32_t index = 0; index < 6; ++index)
            m_Quality->m_QualitySettings.push_back(GetDefaultQualityLevel(index));
        m_Quality->m_CurrentQuality = level;
        SetManagerPtrInTable(kQualitySettingsSlot, m_Quality);
        return *m_Quality;
    }
    // Graphics settings of the test's own (their defaults) until the test ends.
    GraphicsSettings& UseGraphicsSettings()
    {
        m_SavedGraphicsSettings = GetManagerPtrFromTable(kGraphicsSettingsSlot);
        m_GraphicsSettings = &Produce<GraphicsSettings>();
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_GraphicsSettings);
        return *m_GraphicsSettings;
    }
    // Renders the frame's cameras as the player does; the square target's pixels, rows bottom
    // first.
    std::vector<uint8_t> RenderFrameInto(RenderTexture& target, int32_t size)
    {
        RenderTexture::SetActive(nullptr);
        GetRenderManager().RenderOffscreenCameras();
        RenderTexture::SetActive(&target);
        std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, size, size, pixels.data(), kFormatRGBA8_UNorm));
        RenderTexture::SetActive(nullptr);
        return pixels;
    }

    // The pixel of a square render of the given size, from a 60-degree camera at the origin looking
    // along +z, that shows the point (x, y) of the plane z = depth.
    static const uint8_t* PixelAlongZ(const std::vector<uint8_t>& pixels, int32_t size, double x, double y, double depth)
    {
        const double halfExtent = depth * std::tan(3.14159265358979 / 6.0);
        const size_t column = size_t((1.0 + x / halfExtent) * 0.5 * double(size));
        const size_t row = size_t((1.0 + y / halfExtent) * 0.5 * double(size));
        return pixels.data() + (row * size_t(size) + column) * 4;
    }
    // Every byte of two renders differs by at most the tolerance; a failure names the worst byte.
    static void ExpectSameImage(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance, const char* aName, const char* bName)
    {
        ASSERT_EQ(a.size(), b.size());
        int worst = 0;
        size_t worstIndex = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(int(a[i]) - int(b[i])) > worst)
            {
                worst = std::abs(int(a[i]) - int(b[i]));
                worstIndex = i;
            }
        EXPECT_LE(worst, tolerance) << "byte " << worstIndex << ": " << aName << " " << int(a[worstIndex]) << ", " << bName << " "
                                    << int(b[worstIndex]);
    }

    GLESTestContent m_Content;
    GraphicsCaps m_SavedCaps;
    int32_t m_SavedRealtimeGIOutputFormat = 0;
    QualitySettings* m_Quality = nullptr;
    Object* m_SavedQuality = nullptr;
    GraphicsSettings* m_GraphicsSettings = nullptr;
    Object* m_SavedGraphicsSettings = nullptr;
    bool m_MadeBuffers = false;
};
#endif
