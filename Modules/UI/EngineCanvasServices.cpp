/*
 * Connects the canvas code to the engine's textures, meshes, shaders, cameras and displays through
 * two service objects. Most calls pass straight on to the engine object; the rest choose a
 * fallback when a manager, a game object or a display is absent. Neither service keeps state, so
 * answers reflect the engine at the time of the call. The two instances live in this file and are
 * handed out by pointer between installing and removing.
 */
#include "Modules/UI/EngineCanvasServices.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace UI
{
bool EngineCanvasAssetServices::GetTextureInfo(Object& object, CanvasTextureInfo& out)
{
    Texture* texture = dynamic_cast<Texture*>(&object);
    // Anything but a texture is refused before the output is touched, so the caller's structure
    // keeps its old contents on false.
    if (texture == nullptr)
        return false;
    out.textureID = texture->GetTextureID();
    out.width = texture->GetDataWidth();
    out.height = texture->GetDataHeight();
    // The size of one texel in texture coordinates: a width of 256 gives 1 / 256 = 0.00390625. A
    // texture without a size gives 1, which avoids dividing by zero.
    out.texelWidth = out.width > 0 ? 1.0f / float(out.width) : 1.0f;
    out.texelHeight = out.height > 0 ? 1.0f / float(out.height) : 1.0f;
    const Texture2D* texture2D = dynamic_cast<const Texture2D*>(texture);
    // Only a 2D texture stored as Alpha8 counts; other kinds of texture, such as a render texture,
    // report false.
    out.alphaOnly = texture2D != nullptr && texture2D->GetStoredTextureFormat() == kTexFormatAlpha8;
    return true;
}

bool EngineCanvasAssetServices::IsMesh(Object& object)
{
    // The mesh calls below cast without checking, so an object has to pass this test before it is
    // given to them.
    return dynamic_cast<Mesh*>(&object) != nullptr;
}

bool EngineCanvasAssetServices::IsMeshReadable(Object& mesh)
{
    return static_cast<Mesh&>(mesh).IsReadable();
}

int32_t EngineCanvasAssetServices::GetSubMeshCount(Object& mesh)
{
    return static_cast<Mesh&>(mesh).GetSubMeshCount();
}

AABB EngineCanvasAssetServices::GetMeshLocalBounds(Object& mesh)
{
    return static_cast<Mesh&>(mesh).GetBounds();
}

SharedMeshData* EngineCanvasAssetServices::AcquireSharedMeshData(Object& mesh)
{
    return static_cast<Mesh&>(mesh).AcquireSharedMeshData();
}

Shader* EngineCanvasAssetServices::FindShader(const core::string& name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name.c_str()) : nullptr;
}

Camera* CameraCanvasRenderServices::ResolveCamera(InstanceID id)
{
    // Looks the camera up by its ID on each call, so no camera pointer is held here that could
    // outlive the camera.
    return PPtr<Camera>(id).Get();
}

Transform* CameraCanvasRenderServices::GetCameraTransform(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

bool CameraCanvasRenderServices::IsCameraActiveAndEnabled(Camera& camera)
{
    return camera.IsActiveAndEnabled();
}

int32_t CameraCanvasRenderServices::GetCameraTargetDisplay(Camera& camera)
{
    return camera.GetTargetDisplay();
}

Rectf CameraCanvasRenderServices::GetCameraPixelRect(Camera& camera)
{
    return camera.GetPixelRect();
}

Vector2f CameraCanvasRenderServices::GetFrustumSizeAtDistance(Camera& camera, float distance)
{
    return camera.GetFrustumSizeAtDistance(distance);
}

// Where the projection puts the view's centre one unit ahead: none for an orthographic view.
Vector3f CameraCanvasRenderServices::GetViewOffsetAtUnitDistance(Camera& camera)
{
    if (camera.GetOrthographic())
        return Vector3f(0.0f, 0.0f, 1.0f);
    // The view's centre lies where the projected x is zero, which one unit ahead is x = m02 / m00,
    // and likewise for y. With m00 = 2 and m02 = 0.2 the offset is 0.1; a symmetric projection has
    // m02 = 0 and gives (0, 0, 1). A zero scale counts as no offset instead of being divided by.
    Matrix4x4f projection = camera.GetProjectionMatrix();
    const float x = projection.Get(0, 0) != 0.0f ? projection.Get(0, 2) / projection.Get(0, 0) : 0.0f;
    const float y = projection.Get(1, 1) != 0.0f ? projection.Get(1, 2) / projection.Get(1, 1) : 0.0f;
    return Vector3f(x, y, 1.0f);
}

Ray CameraCanvasRenderServices::ScreenPointToRay(Camera& camera, const Vector2f& screenPoint)
{
    return camera.ScreenPointToRay(screenPoint);
}

void CameraCanvasRenderServices::GetCameras(CameraList list, dynamic_array<Camera*>& out)
{
    out.clear();
    const RenderManager& manager = GetRenderManager();
    // Any list other than the display cameras means the texture cameras.
    RenderManager::ResolveCameras(list == kDisplayCameras ? manager.GetScreenCameras() : manager.GetTextureCameras(), out);
}

void CameraCanvasRenderServices::AddIntermediateRenderer(Camera* camera, BaseRenderer* renderer, uint32_t layer, const AABB& bounds)
{
    // With a camera, the list is found by its instance ID and created on first use. Null stands
    // for all cameras and selects the scene's own list.
    IntermediateRendererList& list = camera != nullptr ? GetIntermediateRendererManager()->GetOrCreate(camera->GetInstanceID())
                                                       : GetRendererScene().GetSceneIntermediateRenderers();
    list.Add(renderer, layer, bounds);
}

int32_t CameraCanvasRenderServices::GetDisplayCount()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager one display is reported, yet its size below is zero, so callers
    // must cope with an empty size.
    return screen != nullptr ? screen->GetDisplayCount() : 1;
}

Vector2f CameraCanvasRenderServices::GetDisplaySize(int32_t display)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return Vector2f(0.0f, 0.0f);
    Rectf rect = screen->GetDisplayRect(display);
    // A display slot whose display is gone keeps no record: the screen's size serves.
    if (!(rect.width > 0.0f && rect.height > 0.0f))
        rect = screen->GetDisplayRect(0);
    return Vector2f(rect.width, rect.height);
}

namespace
{
// Static storage keeps both objects alive for the whole run, so the raw pointers given out at
// installation stay valid.
EngineCanvasAssetServices s_AssetServices;
CameraCanvasRenderServices s_RenderServices;
}

void InstallEngineCanvasServices()
{
    SetCanvasAssetServices(&s_AssetServices);
    SetCanvasRenderServices(&s_RenderServices);
}

void RemoveEngineCanvasServices()
{
    // Each service is cleared only if it is still the one installed here, so a replacement set in
    // the meantime stays in place.
    if (GetCanvasAssetServices() == &s_AssetServices)
        SetCanvasAssetServices(nullptr);
    if (GetCanvasRenderServices() == &s_RenderServices)
        SetCanvasRenderServices(nullptr);
}
}
